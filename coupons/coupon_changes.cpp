#include "coupons/coupon_changes.h"

#include "coupons/coupon_refresher.h"
#include "engine/window_awaits.h"
#include "shop/shop_client.h"
#include "ui/failure_reason.h"
#include "ui/message_box.h"
#include "ui/number_text.h"
#include "ui/text_bridge.h"

#include <QPointer>
#include <QTimer>
#include <utility>

namespace {

constexpr double kTolerance = 1e-7;

} // namespace

CouponChanges::CouponChanges(CouponRefresher& refresher, const ShopClient& shop, QObject* parent)
    : QObject(parent), m_refresher(refresher), m_shop(shop)
{}

// The tasks go first, each waiting out its request.
CouponChanges::~CouponChanges() = default;

bool CouponChanges::create(NewCoupon coupon)
{
    if (m_creating)
        return false;
    m_creating = true;
    m_creation = run_creation(std::move(coupon));
    m_creation.start();
    return true;
}

bool CouponChanges::cancel(std::string coupon_id)
{
    if (m_cancelling)
        return false;
    m_cancelling = true;
    m_cancellation = run_cancellation(std::move(coupon_id));
    m_cancellation.start();
    return true;
}

Task<> CouponChanges::run_creation(NewCoupon coupon)
{
    auto add = [&shop = m_shop, coupon = std::move(coupon)] {
        return shop.add_coupon(coupon.name, coupon.start_fee, coupon.discount, coupon.quantity,
                               coupon.validity_days);
    };
    const ShopResult<std::string> reply = co_await off_window_thread(std::move(add));
    if (!reply) {
        tell_later({QStringLiteral("创建优惠券失败（%1）").arg(failure_reason(reply.failure()))},
                   &CouponChanges::m_creating);
        co_return;
    }
    // The marketplace answers a creation with the new coupon's id.
    const QString message = to_qstring(*reply);
    if (number_from_text(message) - 10000 > kTolerance)
        tell_later({QStringLiteral("创建优惠券成功"), true}, &CouponChanges::m_creating);
    else
        tell_later({message.isEmpty() ? QStringLiteral("创建优惠券失败") : message},
                   &CouponChanges::m_creating);
}

Task<> CouponChanges::run_cancellation(std::string coupon_id)
{
    auto cancel = [&shop = m_shop, coupon_id = std::move(coupon_id)] {
        return shop.cancel_coupon(coupon_id);
    };
    const ShopResult<std::string> reply = co_await off_window_thread(std::move(cancel));
    // Whatever the reply, the list shows what the shop holds now.
    tell_later({reply ? to_qstring(*reply)
                      : QStringLiteral("删除优惠券失败（%1）").arg(failure_reason(reply.failure())),
                true},
               &CouponChanges::m_cancelling);
}

void CouponChanges::tell_later(Told told, bool CouponChanges::*under_way)
{
    QTimer::singleShot(0, this, [this, told = std::move(told), under_way] {
        const QPointer<CouponChanges> self(this);
        const bool refresh = told.refresh;
        show_message(told.text, QStringLiteral("提示信息"), MessageIcon::None);
        // The box answers the seller's click; the window that holds the changes may have gone
        // while it was open.
        if (!self)
            return;
        this->*under_way = false;
        if (refresh)
            m_refresher.refresh();
    });
}
