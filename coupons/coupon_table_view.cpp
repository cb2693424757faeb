#include "coupons/coupon_table_view.h"

#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "ui/message_box.h"
#include "ui/report_columns.h"
#include "ui/text_bridge.h"

#include <QTreeWidget>

void refresh_coupon_table(QTreeWidget* table, const ShopClient& shop)
{
    table->clear();
    std::vector<CouponRecord> coupons;
    shop.fetch_coupons(coupons);
    int row_number = 0;
    for (const CouponRecord& coupon : coupons) {
        auto* row = new QTreeWidgetItem(table);
        row->setText(kCouponNumber, QString::number(++row_number));
        row->setText(kCouponName, to_qstring(coupon.name));
        row->setText(kCouponCondition, to_qstring(coupon.condition));
        row->setText(kCouponValidity, to_qstring(coupon.validity));
        row->setText(kCouponLeft, to_qstring(coupon.left_num));
        row->setText(kCouponId, to_qstring(coupon.id));
    }
}

void refresh_coupons_clicked(QTreeWidget* table, const ShopClient& shop)
{
    if (shop.session().logged_in)
        refresh_coupon_table(table, shop);
    else
        show_login_required();
}
