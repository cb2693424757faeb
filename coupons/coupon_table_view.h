#pragma once

#include <vector>

class QTreeWidget;
struct CouponRecord;

// Shows `coupons` in the coupon table in place of its rows; the hidden column 5 holds each id. The
// coupon that was selected stays selected while the shop still has it.
void show_coupons(QTreeWidget* table, const std::vector<CouponRecord>& coupons);
