#pragma once

#include <QObject>
#include <QString>

class CouponButtons;
class MainWindow;
class SessionKeeper;
class ShopRun;

// One shop shown on the main window: the operation page shows its run and its buttons do its
// work, the login button opens its login browser, the status line tells its login and 基本信息's
// resume choice is its own. Made for the shop the seller selects and gone once another is
// selected; the shop's run goes on either way.
class ShopOnPage final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShopOnPage)

  public:
    // The window owns this until it is deleted; the run and the coupon buttons must outlive it.
    ShopOnPage(MainWindow& window, ShopRun& run, CouponButtons& coupon_buttons);

    // The shop's login, once its browser is there; the keeper must outlive this.
    void show_login(SessionKeeper& keeper);
    // The name the status line begins with; none while the program holds one shop.
    void set_shop_name(const QString& name);

  private:
    void show_login_info();

    MainWindow& m_window;
    SessionKeeper* m_keeper = nullptr;
    QString m_shop_name;
};
