#include "coupons/coupon_refresher.h"

#include "coupons/coupon_table_view.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "ui/failure_reason.h"
#include "ui/message_box.h"
#include "ui/run_log.h"

#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>
#include <utility>

CouponRefresher::CouponRefresher(QTreeWidget* table, QPushButton* button, const ShopClient& shop,
                                 const SessionState& session, QObject* parent)
    : QObject(parent), m_table(table), m_button(button), m_shop(shop), m_session(session)
{
    connect(button, &QPushButton::clicked, this, &CouponRefresher::refresh_clicked);
}

void CouponRefresher::refresh_clicked()
{
    if (m_session.logged_in)
        refresh();
    else
        show_login_required();
}

namespace {

void log_refresh_failure(const ShopFailure& failure)
{
    // On a line of its own, also after the open line of a login's refresh.
    if (!log_line_closed())
        append_log(std::string(), true);
    append_log(
        stamped_log_text(QStringLiteral("：优惠券刷新失败！（%1）").arg(failure_reason(failure))),
        true);
}

} // namespace

void CouponRefresher::refresh(Continuation then)
{
    if (then)
        m_waiting.push_back(std::move(then));
    if (m_refreshing) {
        m_asked_again = true;
        return;
    }
    m_refreshing = true;
    show_button();
    std::vector<Continuation> done;
    CouponRefresh outcome = CouponRefresh::failed;
    do {
        m_asked_again = false;
        // Those waiting now are served by this request's reply; later ones by the next.
        std::ranges::move(m_waiting, std::back_inserter(done));
        m_waiting.clear();
        // Handles window events until the reply is there: any handler may run meanwhile.
        const auto coupons = m_shop.fetch_coupons();
        if (coupons) {
            if (m_table)
                show_coupons(m_table, *coupons);
            outcome = CouponRefresh::listed;
        } else {
            log_refresh_failure(coupons.failure());
            outcome = CouponRefresh::failed;
        }
    } while (m_asked_again);
    m_refreshing = false;
    show_button();
    for (const auto& continuation : done)
        continuation(outcome);
    emit refreshed();
}

void CouponRefresher::allow_clicks(bool allowed)
{
    m_clicks_allowed = allowed;
    show_button();
}

void CouponRefresher::show_button() const
{
    if (m_button)
        m_button->setEnabled(m_clicks_allowed && !m_refreshing);
}
