#pragma once

class QTreeWidget;
class ShopClient;

// Refills the coupon table with the shop's live coupons; the hidden column 5 holds each id.
void refresh_coupon_table(QTreeWidget* table, const ShopClient& shop);

// The refresh button: refills the table when a login is held, otherwise says to log in first.
void refresh_coupons_clicked(QTreeWidget* table, const ShopClient& shop);
