#pragma once

#include "coupons/coupon_changes.h"

#include <QObject>
#include <QPointer>

class CouponList;
class CouponRefresher;
class CreateCouponWindow;
class QWidget;
class SessionState;
class ShopClient;
struct OperationPage;

// The coupon buttons of the operation page: refresh (through the coupon refresher), create (opens
// the coupon window, or brings the open one to the front) and delete (cancels the chosen coupon; a
// second click while the cancellation runs is refused). Each says to log in first without a login.
// The creations and cancellations are theirs, so that one outlives the coupon window it came from.
class CouponButtons final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CouponButtons)

  public:
    // `window` owns the buttons; the rest must outlive it.
    CouponButtons(QWidget& window, CouponList& coupons, CouponRefresher& refresher,
                  const ShopClient& shop, const SessionState& session);

    // The page's coupon buttons do this shop's work while `context` lives: the page shows the
    // shop. The buttons themselves stay, so a click still being handled finishes on its shop.
    void connect_to_page(const OperationPage& page, QObject* context);

    // Whether a creation or a cancellation is under way or the coupon window is open: all use the
    // shop.
    bool busy() const;
    const CouponChanges& changes() const { return m_changes; }
    // Closes the coupon window, for a shop that goes.
    void close_window();

    void refresh_clicked();
    void open_create_window();
    void delete_selected_coupon();

  private:
    QWidget& m_window;
    CouponList& m_coupons;
    CouponRefresher& m_refresher;
    QPointer<CreateCouponWindow> m_create_window;
    const SessionState& m_session;
    CouponChanges m_changes;
};
