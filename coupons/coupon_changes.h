#pragma once

#include "engine/task.h"

#include <QObject>
#include <QString>
#include <string>

class CouponRefresher;
class ShopClient;

// A coupon as the seller described it in the coupon window, in the texts add_coupon takes.
struct NewCoupon
{
    std::string name;
    std::string start_fee;
    std::string discount;
    std::string quantity;
    std::string validity_days;
};

// The seller's changes to the shop's coupons: creations and cancellations, one of each kind at a
// time. Each is a task on the window thread whose request runs off it, so the window and every
// other shop go on while the reply is awaited; the reply is told in a box from the window's event
// loop, then the coupon list is refreshed after a creation that made a coupon and after every
// cancellation. A change runs to its reply whatever becomes of the window it was asked from.
// Destroying the object ends a change where it waits: its request, which changes the shop, is
// waited out, and nothing is told of it.
class CouponChanges final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CouponChanges)

  public:
    // The refresher and the shop client must outlive the changes.
    CouponChanges(CouponRefresher& refresher, const ShopClient& shop, QObject* parent = nullptr);
    ~CouponChanges() override;

    // Each starts its change and returns at once; false, asking nothing, while a change of its
    // kind is under way.
    bool create(NewCoupon coupon);
    bool cancel(std::string coupon_id);
    // From the start of a change until its reply has been told.
    bool creating() const { return m_creating; }
    bool cancelling() const { return m_cancelling; }

  private:
    // What the seller is told of a reply, and whether the list is refreshed after it.
    struct Told
    {
        QString text;
        bool refresh = false;
    };
    Task<> run_creation(NewCoupon coupon);
    Task<> run_cancellation(std::string coupon_id);
    // Tells `told` from the event loop, once the change's task has returned; the change is under
    // way until then.
    void tell_later(Told told, bool CouponChanges::*under_way);

    CouponRefresher& m_refresher;
    const ShopClient& m_shop;
    bool m_creating = false;
    bool m_cancelling = false;
    Task<> m_creation;
    Task<> m_cancellation;
};
