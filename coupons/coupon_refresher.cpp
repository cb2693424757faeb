#include "coupons/coupon_refresher.h"

#include "coupons/coupon_list.h"
#include "shop/shop_client.h"
#include "ui/failure_reason.h"

#include <algorithm>
#include <iterator>
#include <utility>

CouponRefresher::CouponRefresher(CouponList& coupons, const ShopClient& shop, QObject* parent)
    : QObject(parent), m_coupons(coupons), m_shop(shop)
{}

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
            m_coupons.set_coupons(*coupons);
            outcome = CouponRefresh::listed;
        } else {
            // On a line of its own, also after the open line of a login's refresh.
            emit logged({stamped_log_text(QStringLiteral("：优惠券刷新失败！（%1）")
                                              .arg(failure_reason(coupons.failure()))),
                         true, true});
            outcome = CouponRefresh::failed;
        }
    } while (m_asked_again);
    m_refreshing = false;
    emit refreshing_changed();
    for (const auto& continuation : done)
        continuation(outcome);
    emit refreshed();
}
