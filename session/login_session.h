#pragma once

#include <QString>
#include <memory>

class LoginBrowserWindow;
class RunLog;
class SessionState;
class SessionKeeper;
class ShopClient;
struct ShopSettings;

// One shop's login: its login browser window, created hidden so that the seller page starts
// loading at once, and the capture and keep-alive with their two session timers. The page that
// shows the shop connects its login button to the keeper.
class LoginSession final
{
  public:
    // The browser keeps its profile under `browser_storage` and logs in at the settings' seller
    // page; the login goes into `session`, which must outlive this, as must `shop`, the client
    // that reads the session, and `log`, where the login browser and the keeper write.
    LoginSession(SessionState& session, const ShopClient& shop, const QString& browser_storage,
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

// Where a shop's login browser keeps its profile, in the program's data location: the first
// shop's ("") where the program kept its one profile, so that its login is kept; another shop's
// in a directory named after its group in the settings.
QString browser_storage_directory(const QString& shop_group);
