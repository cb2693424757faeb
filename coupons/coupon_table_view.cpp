#include "coupons/coupon_table_view.h"

#include "shop/shop_client.h"
#include "ui/report_columns.h"
#include "ui/text_bridge.h"

#include <QTreeWidget>

void show_coupons(QTreeWidget* table, const std::vector<CouponRecord>& coupons)
{
    const auto selected = table->selectedItems();
    const QString selected_id = selected.isEmpty() ? QString() : selected.first()->text(kCouponId);
    table->clear();
    int row_number = 0;
    for (const CouponRecord& coupon : coupons) {
        auto* row = new QTreeWidgetItem(table);
        row->setText(kCouponNumber, QString::number(++row_number));
        row->setText(kCouponName, to_qstring(coupon.name));
        row->setText(kCouponCondition, to_qstring(coupon.condition));
        row->setText(kCouponValidity, to_qstring(coupon.validity));
        row->setText(kCouponLeft, to_qstring(coupon.left_num));
        row->setText(kCouponId, to_qstring(coupon.id));
        if (!selected_id.isEmpty() && row->text(kCouponId) == selected_id)
            table->setCurrentItem(row);
    }
}
