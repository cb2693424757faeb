#pragma once

#include "sending/run_outside_window.h"
#include "session/login_session.h"
#include "ui/freedesktop_notices.h"

class MainWindow;
class RunLog;
class SessionState;
class ShopRun;
struct ShopSettings;

// The parts that the main window's first paint does not need, which start-up builds right after
// it: the login browser with its session keeper, which opens the browser's profile and starts
// loading the seller page; the desktop notices; the tray and minimizing to it. A run that was on
// when the program ended resumes once they are there.
class PartsAfterFirstPaint final
{
    Q_DISABLE_COPY_MOVE(PartsAfterFirstPaint)

  public:
    // Every part given must outlive this.
    PartsAfterFirstPaint(MainWindow& window, ShopRun& run, SessionState& session,
                         const ShopSettings& settings, RunLog& log);

    LoginSession& login_session() { return m_login_session; }
    RunOutsideWindow& outside_window() { return m_outside_window; }

  private:
    LoginSession m_login_session;
    FreedesktopNotices m_notices;
    RunOutsideWindow m_outside_window;
};
