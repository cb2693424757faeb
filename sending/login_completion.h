#pragma once

class RunControls;

// Completes a captured login: the coupon list is read again, and a countdown that stopped while
// the login was missing goes on. With no coupon in the shop the seller is told to create one and
// the countdown stays stopped.
void complete_login(RunControls& run_controls);
