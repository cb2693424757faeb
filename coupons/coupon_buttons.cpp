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

void open_create_window(MainWindow& window, const ShopClient& shop)
{
    if (!shop.session().logged_in) {
        show_login_required();
        return;
    }
    // There is never a second coupon window: a click brings the open one to the front.
    auto* open_window = window.findChild<CreateCouponWindow*>();
    if (!open_window)
        open_window =
            new CreateCouponWindow(window.control<QTreeWidget>("超级列表框_优惠券"), shop, &window);
    open_window->show();
    open_window->raise();
    open_window->activateWindow();
}

void delete_selected_coupon(QTreeWidget* coupons, const ShopClient& shop)
{
    if (!shop.session().logged_in) {
        show_login_required();
        return;
    }
    const auto selected = coupons->selectedItems();
    if (selected.isEmpty()) {
        show_message(QStringLiteral("请选中优惠券"), QStringLiteral("请选中优惠券"),
                     MessageIcon::None);
        return;
    }
    const std::string message = shop.cancel_coupon(to_local(selected.first()->text(kCouponId)));
    show_message(to_qstring(message), QStringLiteral("提示信息"), MessageIcon::None);
    refresh_coupon_table(coupons, shop);
}

} // namespace

void wire_coupon_buttons(MainWindow& window, const ShopClient& shop)
{
    auto* coupons = window.control<QTreeWidget>("超级列表框_优惠券");
    QObject::connect(window.control<QPushButton>("按钮_优惠券_刷新"), &QPushButton::clicked,
                     coupons, [coupons, &shop] { refresh_coupons_clicked(coupons, shop); });
    QObject::connect(window.control<QPushButton>("按钮_优惠券_创建"), &QPushButton::clicked,
                     &window, [&window, &shop] { open_create_window(window, shop); });
    QObject::connect(window.control<QPushButton>("按钮_优惠券_删除"), &QPushButton::clicked,
                     coupons, [coupons, &shop] { delete_selected_coupon(coupons, shop); });
}
