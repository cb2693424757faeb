#pragma once

#include <QString>
#include <memory>

class LoginBrowserWindow;
class MainWindow;
class RunLog;
class SessionState;
class SessionKeeper;
struct ShopSettings;

// The shop session of the main window: the login browser window, created hidden so that the
// seller page starts loading at once, and the capture and keep-alive wired to the login button
// and the two session timers. Lives no longer than the main window.
class LoginSession final
{
  public:
    // The browser keeps its profile under `browser_storage` and logs in at the settings' seller
    // page; the login goes into `session`, which must outlive this, as must `log`, where the
    // login browser and the keeper write.
    LoginSession(MainWindow& window, SessionState& session, const QString& browser_storage,
                 const ShopSettings& settings, RunLog& log);
    ~LoginSession();
    LoginSession(const LoginSession&) = delete;
    LoginSession& operator=(const LoginSession&) = delete;

    LoginBrowserWindow& login_window() { return *m_login_window; }
    SessionKeeper& keeper() { return *m_keeper; }

  private:
    std::unique_ptr<LoginBrowserWindow> m_login_window;
    std::unique_ptr<SessionKeeper> m_keeper;
};

// Where the program's login browser keeps its profile: in the program's data location.
QString browser_storage_directory();
