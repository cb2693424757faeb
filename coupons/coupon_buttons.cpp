#include "coupons/coupon_buttons.h"

#include "coupons/coupon_list.h"
#include "coupons/coupon_refresher.h"
#include "coupons/create_coupon_window.h"
#include "shop/session_state.h"
#include "ui/message_box.h"
#include "ui/operation_page.h"
#include "ui/text_bridge.h"

#include <QPushButton>

CouponButtons::CouponButtons(QWidget& window, CouponList& coupons, CouponRefresher& refresher,
                             const ShopClient& shop, const SessionState& session)
    : QObject(&window), m_window(window), m_coupons(coupons), m_refresher(refresher),
      m_session(session), m_changes(refresher, shop)
{}

void CouponButtons::connect_to_page(const OperationPage& page, QObject* context)
{
    connect(page.refresh_coupons, &QPushButton::clicked, context, [this] { refresh_clicked(); });
    connect(page.create_coupon, &QPushButton::clicked, context, [this] { open_create_window(); });
    connect(page.delete_coupon, &QPushButton::clicked, context,
            [this] { delete_selected_coupon(); });
}

void CouponButtons::refresh_clicked()
{
    if (m_session.logged_in)
        m_refresher.refresh();
    else
        show_login_required();
}

bool CouponButtons::busy() const
{
    return m_changes.creating() || m_changes.cancelling() || m_create_window;
}

void CouponButtons::close_window()
{
    if (m_create_window)
        m_create_window->close();
}

void CouponButtons::open_create_window()
{
    if (!m_session.logged_in) {
        show_login_required();
        return;
    }
    // There is never a second coupon window: a click brings the open one to the front.
    if (!m_create_window)
        m_create_window = new CreateCouponWindow(m_changes, &m_window);
    m_create_window->show();
    m_create_window->raise();
    m_create_window->activateWindow();
}

void CouponButtons::delete_selected_coupon()
{
    if (m_changes.cancelling())
        return;
    if (!m_session.logged_in) {
        show_login_required();
        return;
    }
    const QString selected_id = m_coupons.selected_id();
    if (selected_id.isEmpty()) {
        show_message(QStringLiteral("请选中优惠券"), QStringLiteral("请选中优惠券"),
                     MessageIcon::None);
        return;
    }
    m_changes.cancel(to_local(selected_id));
}
