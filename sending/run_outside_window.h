#pragma once

#include "sending/run_notices.h"
#include "ui/desktop_notifier.h"
#include "ui/tray_icon.h"

#include <QObject>
#include <QPointer>

class MainWindow;
class MinimizeToTray;
class NoticeChannel;
class QTimer;
class SessionState;
class ShopRun;

// What tells the seller of the run outside the window: the tray icon, whose state, tooltip and
// menu follow the run, the login and today's sends, and whose entries do what the window's buttons
// do; minimizing to the tray; and the desktop notices of the run's events and of a lost login.
class RunOutsideWindow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunOutsideWindow)

  public:
    // Every part given must outlive this.
    RunOutsideWindow(MainWindow& window, ShopRun& run, const SessionState& session,
                     NoticeChannel& channel);
    ~RunOutsideWindow() override;

    TrayIcon& tray() { return m_tray; }
    // The tray's state now, from the run, the login and the history.
    RunDisplay display() const;
    // Shows the run's state in the tray; once a second on its own.
    void show_run();
    // The login was lost, or captured again after a loss: the seller is told and the tray shows it.
    void login_lost();
    void login_back();

  private:
    MainWindow& m_window;
    ShopRun& m_run;
    const SessionState& m_session;
    DesktopNotifier m_notifier;
    RunNotices m_notices;
    TrayIcon m_tray;
    // The window owns it; it goes with this, whichever of the two goes first.
    QPointer<MinimizeToTray> m_minimize;
    QTimer* m_refresh;
};
