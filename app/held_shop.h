#pragma once

#include "coupons/coupon_buttons.h"
#include "sending/shop_run.h"
#include "session/login_session.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "ui/run_log.h"
#include "ui/shop_list_settings.h"

#include <QObject>
#include <QPointer>
#include <memory>
class DayTally;
class HistoryRecorder;
class QWidget;
class WindowEvents;

// One shop the program holds, with everything that is its own: its entry in the settings, its
// log, its session and the shop client that reads it, its run, its coupon buttons and, once the
// window has been painted, its login browser with the session keeper.
class HeldShop final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeldShop)

  public:
    // Every part given must outlive the shop; its log lines go to `program_log`.
    HeldShop(ShopEntry entry, const ShopSettings& settings, WindowEvents& events,
             HttpTimeouts timeouts, HistoryRecorder& history, DayTally& tally, RunLog& program_log,
             QWidget& window);
    ~HeldShop() override;

    const ShopEntry& entry() const { return m_entry; }
    void rename(const QString& name);
    // The name, then the account once logged in: "店铺2（青禾二店:店长）".
    QString title() const;

    RunLog& log() { return m_log; }
    SessionState& session() { return m_session; }
    const ShopClient& client() const { return m_client; }
    ShopRun& run() { return m_run; }
    CouponButtons& coupon_buttons() { return *m_coupon_buttons; }

    // Opens the shop's login browser on its own profile; its keeper renews the run's refused
    // sessions and completes each login it captures. Once.
    void start_login();
    // None before start_login().
    LoginSession* login_session() { return m_login.get(); }

    // Nothing of the shop is under way that refers to it (a cycle, a refresh of its coupons, a
    // creation or a cancellation, a wait of its keeper), nor is its coupon window open: the shop
    // may go.
    bool at_rest() const;

  signals:
    // The title or the login changed.
    void changed();

  private:
    ShopEntry m_entry;
    const ShopSettings& m_settings;
    RunLog& m_program_log;
    RunLog m_log;
    SessionState m_session;
    const ShopClient m_client;
    ShopRun m_run;
    // The window owns them; it may go first at the program's end.
    QPointer<CouponButtons> m_coupon_buttons;
    std::unique_ptr<LoginSession> m_login;
};
