#pragma once

class MainWindow;

// Connects the coupon buttons of the main window: refresh, create (opens the coupon window, or
// brings the open one to the front) and delete (cancels the selected coupon).
void wire_coupon_buttons(MainWindow& window);
