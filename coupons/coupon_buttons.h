#pragma once

class MainWindow;
class ShopClient;

// Connects the coupon buttons of the main window: refresh, create (opens the coupon window, or
// brings the open one to the front) and delete (cancels the selected coupon), each through `shop`,
// which must outlive the window.
void wire_coupon_buttons(MainWindow& window, const ShopClient& shop);
