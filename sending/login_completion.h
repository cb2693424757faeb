#pragma once

class MainWindow;

// Completes a captured login on the main window: the coupon list is read again, and a countdown
// that stopped while the login was missing goes on. With no coupon in the shop the seller is told
// to create one and the countdown stays stopped.
void complete_login(MainWindow& window);
