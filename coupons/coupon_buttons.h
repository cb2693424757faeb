#pragma once

#include <QObject>
#include <QPointer>

class CouponRefresher;
class CreateCouponWindow;
class QTreeWidget;
class MainWindow;
class SessionState;
class ShopClient;

// The coupon buttons of the main window: refresh (through the coupon refresher it owns), create
// (opens the coupon window, or brings the open one to the front) and delete (cancels the selected
// coupon; a second click while the cancellation runs is refused).
class CouponButtons final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CouponButtons)

  public:
    CouponButtons(MainWindow& window, const ShopClient& shop, const SessionState& session);

    CouponRefresher& refresher() { return *m_refresher; }
    void open_create_window();
    void delete_selected_coupon();

  private:
    MainWindow& m_window;
    QTreeWidget* m_coupons;
    QPointer<CreateCouponWindow> m_create_window;
    const ShopClient& m_shop;
    const SessionState& m_session;
    CouponRefresher* m_refresher;
    bool m_cancelling = false;
};
