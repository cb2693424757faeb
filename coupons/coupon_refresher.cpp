#include "coupons/coupon_refresher.h"

#include "coupons/coupon_list.h"
#include "engine/window_awaits.h"
#include "shop/shop_client.h"
#include "ui/failure_reason.h"

#include <QTimer>
#include <algorithm>
#include <iterator>
#include <utility>

CouponRefresher::CouponRefresher(CouponList& coupons, const ShopClient& shop, QObject* parent)
    : QObject(parent), m_coupons(coupons), m_shop(shop)
{}

CouponRefresher::~CouponRefresher()
{
    // The request in flight ends at once, and its task, destroyed, is never resumed.
    if (!m_refresh.done())
        m_shop.abort_exchanges();
    m_refresh.reset();
}

void CouponRefresher::refresh(Continuation then)
{
    if (then)
        m_waiting.push_back(std::move(then));
    if (m_refreshing) {
        m_asked_again = true;
        return;
    }
    m_refreshing = true;
    emit refreshing_changed();
    m_refresh = run_refreshes();
    m_refresh.start();
}

Task<> CouponRefresher::run_refreshes()
{
    std::vector<Continuation> done;
    CouponRefresh outcome = CouponRefresh::failed;
    do {
        m_asked_again = false;
        // Those waiting now are served by this request's reply; later ones by the next.
        std::ranges::move(m_waiting, std::back_inserter(done));
        m_waiting.clear();
        auto fetch = [&shop = m_shop] { return shop.fetch_coupons(); };
        const auto coupons = co_await off_window_thread(std::move(fetch));
        if (coupons) {
            m_coupons.set_coupons(*coupons);
            outcome = CouponRefresh::listed;
        } else {
            // On a line of its own, also after the open line of a login's refresh.
            emit logged({stamped_log_text(QStringLiteral("：优惠券刷新失败！（%1）")
                                              .arg(failure_reason(coupons.failure()))),
                         true, true});
            outcome =
                coupons.failure().no_reply() ? CouponRefresh::unreachable : CouponRefresh::failed;
        }
    } while (m_asked_again);
    // Told from the event loop once this task has returned: what the waiting ones do (start a
    // cycle, show a box, let the shop go) never runs inside it. The refresh lasts until then.
    QTimer::singleShot(0, this, [this, done = std::move(done), outcome]() mutable {
        finish(std::move(done), outcome);
    });
}

void CouponRefresher::finish(std::vector<Continuation> done, CouponRefresh outcome)
{
    m_refreshing = false;
    emit refreshing_changed();
    // Asked for once the last request had been sent: a new refresh answers it.
    if (std::exchange(m_asked_again, false))
        refresh();
    else
        emit refreshed();
    for (const auto& continuation : done)
        continuation(outcome);
}
