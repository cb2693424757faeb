#pragma once

#include "sending/run_notices.h"
#include "ui/desktop_notifier.h"
#include "ui/tray_icon.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

class MainWindow;
class MinimizeToTray;
class NoticeChannel;
class QTimer;
class SessionState;
class ShopRun;

// What the tray and the shop list show of one shop's run and login.
RunDisplay run_display(const ShopRun& run, const SessionState& session);

// What tells the seller of the shops' runs outside the window: the tray icon, whose state is the
// worst of the shops, whose tooltip counts the shops in each state and lists each, and whose
// entries do what the window's buttons do for the shop shown, named in them while the program
// holds several (the menu's 全部开始 and 全部停止 are there for every shop); minimizing to the
// tray; and the desktop notices of each run's events and of a lost login, which name their shop
// while the program holds several.
class RunOutsideWindow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunOutsideWindow)

  public:
    // Every part given must outlive this.
    RunOutsideWindow(MainWindow& window, NoticeChannel& channel);
    // The same, telling of one shop's run, which is the one shown.
    RunOutsideWindow(MainWindow& window, ShopRun& run, const SessionState& session,
                     NoticeChannel& channel);
    ~RunOutsideWindow() override;

    // Tells of `run`'s shop from now on, by `name`; the run and the session must outlive this or
    // be removed first.
    void add_shop(ShopRun& run, const SessionState& session, const QString& name);
    void rename_shop(const ShopRun& run, const QString& name);
    void remove_shop(const ShopRun& run);
    // The shop whose run the tray's 自动发券, 暂停发券 and 停止发券 entries act on; none turns
    // them off.
    void set_shown_shop(ShopRun* run);

    TrayIcon& tray() { return m_tray; }
    // The tray's state now: the worst of the shops' runs and logins, the soonest countdown and
    // the day's successful sends of them all.
    RunDisplay display() const;
    // Shows the runs' state in the tray; once a second on its own.
    void show_run();
    // `run`'s login was lost, or captured again after a loss: the seller is told and the tray
    // shows it.
    void login_lost(const ShopRun& run);
    void login_back(const ShopRun& run);

  signals:
    // The tray's 全部开始 and 全部停止, there while the program holds several shops.
    void start_all_requested();
    void stop_all_requested();

  private:
    struct Shop
    {
        ShopRun* run;
        const SessionState* session;
        QString name;
        std::unique_ptr<RunNotices> notices;
    };

    Shop* find(const ShopRun& run);
    // The shop's name, for the notices; none while there is one shop.
    QString shown_name(const Shop& shop) const;

    MainWindow& m_window;
    DesktopNotifier m_notifier;
    TrayIcon m_tray;
    std::vector<Shop> m_shops;
    ShopRun* m_shown = nullptr;
    // The window owns it; it goes with this, whichever of the two goes first.
    QPointer<MinimizeToTray> m_minimize;
    QTimer* m_refresh;
};
