#include "coupons/coupon_buttons.h"

#include "coupons/coupon_table_view.h"
#include "coupons/create_coupon_window.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/report_columns.h"
#include "ui/text_bridge.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {

void open_create_window(MainWindow& window)
{
    if (!session_state.logged_in) {
        show_login_required();
        return;
    }
    // There is never a second coupon window: a click brings the open one to the front.
    auto* open_window = window.findChild<CreateCouponWindow*>();
    if (!open_window)
        open_window =
            new CreateCouponWindow(window.control<QTreeWidget>("超级列表框_优惠券"), &window);
    open_window->show();
    open_window->raise();
    open_window->activateWindow();
}

void delete_selected_coupon(QTreeWidget* coupons)
{
    if (!session_state.logged_in) {
        show_login_required();
        return;
    }
    const auto selected = coupons->selectedItems();
    if (selected.isEmpty()) {
        show_message(QStringLiteral("请选中优惠券"), QStringLiteral("请选中优惠券"),
                     MessageIcon::None);
        return;
    }
    const std::string message =
        shop_client.cancel_coupon(to_local(selected.first()->text(kCouponId)));
    show_message(to_qstring(message), QStringLiteral("提示信息"), MessageIcon::None);
    refresh_coupon_table(coupons);
}

} // namespace

void wire_coupon_buttons(MainWindow& window)
{
    auto* coupons = window.control<QTreeWidget>("超级列表框_优惠券");
    QObject::connect(window.control<QPushButton>("按钮_优惠券_刷新"), &QPushButton::clicked,
                     coupons, [coupons] { refresh_coupons_clicked(coupons); });
    QObject::connect(window.control<QPushButton>("按钮_优惠券_创建"), &QPushButton::clicked,
                     &window, [&window] { open_create_window(window); });
    QObject::connect(window.control<QPushButton>("按钮_优惠券_删除"), &QPushButton::clicked,
                     coupons, [coupons] { delete_selected_coupon(coupons); });
}
