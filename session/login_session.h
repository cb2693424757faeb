#pragma once

#include <QString>
#include <memory>

class LoginBrowserWindow;
class RunLog;
class SessionState;
class SessionKeeper;
class ShopClient;
class ShopCookies;
struct ShopSettings;

// One shop's login: the shop's cookies, kept in its folder, its login browser window, created
// hidden, and the capture and keep-alive with their two session timers. The page that shows the
// shop connects its login button to the keeper.
class LoginSession final
{
  public:
    // The shop's login keeps its cookies and its browser's profile in `shop_folder` and logs in
    // at the settings' seller page; the login goes into `session`, which must outlive this, as
    // must `shop`, the client that reads the session, and `log`, where the login browser and the
    // keeper write.
    LoginSession(SessionState& session, const ShopClient& shop, const QString& shop_folder,
                 const ShopSettings& settings, RunLog& log);
    ~LoginSession();
    LoginSession(const LoginSession&) = delete;
    LoginSession& operator=(const LoginSession&) = delete;

    LoginBrowserWindow& login_window() { return *m_login_window; }
    SessionKeeper& keeper() { return *m_keeper; }

  private:
    std::unique_ptr<ShopCookies> m_cookies;
    std::unique_ptr<LoginBrowserWindow> m_login_window;
    std::unique_ptr<SessionKeeper> m_keeper;
};

// Where a shop keeps its login (its cookies and its browser's profile), in the program's data
// location: the first shop's ("") in `browser`, another shop's in a folder named after its group
// in the settings. The folder is the seller's alone.
QString browser_storage_directory(const QString& shop_group);
