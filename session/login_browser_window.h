#pragma once

#include "engine/task.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <string>

class CookieJar;
class LoginBrowser;
class PageView;
class QTimer;
class RunLog;
class SessionState;
class ShopClient;
class ShopCookies;

// The small window in which the seller logs into the shop by hand: the cut-out of the seller page
// that holds the login form, a reload button and two notes. The page is the seller's own browser's,
// started on the shop's own user-data folder while the window is shown and ended when it is hidden:
// the program holds the shop's cookies in between and gives them back at the next start. Closing
// the window only hides it.
class LoginBrowserWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginBrowserWindow)

  public:
    // The browser keeps its profile under `profile_directory` and shows the seller page at
    // `seller_page`; `browser_setting` names the browser to use, if the seller chose one. The
    // cookies, the shop's client, the session (which the window only reads) and `log`, where the
    // window tells how the login page opens, must outlive it.
    LoginBrowserWindow(const QString& profile_directory, const QString& seller_page,
                       std::string browser_setting, ShopCookies& cookies, const ShopClient& shop,
                       const SessionState& session, RunLog& log, QWidget* parent = nullptr);
    ~LoginBrowserWindow() override;

    // The shop whose login this window is, named in its title while the program holds several;
    // none for one shop.
    void name_shop(const QString& name);

    // `时钟_刷新`, the keep-alive's timer.
    QTimer* keep_alive_timer() const { return m_keep_alive; }

    // The shop's cookies as the session reads them: the browser's while it runs.
    const CookieJar& cookie_jar() const;
    // The browser program the login would start; empty when none is found.
    std::string browser_program() const;

    // Opens `address` in the shown page.
    void navigate(const QString& address);
    // The shown page's document has loaded completely.
    bool is_complete() const;
    // A renewal of the session's cookies asked for by renew_session is still under way.
    bool renewal_pending() const;
    // Reloads the seller page, which renews the session: the shown page reloads, or, with no
    // browser running, the page is loaded over the shop's HTTP client with the shop's cookies.
    // The reload button (按钮1) and the keep-alive both come here.
    void renew_session();
    // Reloads the seller page once in a browser that nobody sees, for a session only the page's
    // own scripts can renew; the browser ends once the page has loaded and its cookies are read.
    void renew_session_in_browser();
    // Whether a browser of this window runs.
    bool browser_running() const;
    // The operating system's number of the browser's process, 0 when none runs.
    qint64 browser_process_id() const;
    // Ends the browser at once, for the program's ending.
    void shut_down_browser();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void build_controls();
    void start_browser(bool drawn);
    // The browser's run: started, its cookies mirrored into the shop's every half second while it
    // is needed, then ended with its last cookies kept.
    Task<> run_browser(bool drawn);
    Task<> open_login_page();
    Task<> renew_over_http();

    const QString m_profile_directory;
    const QString m_seller_page;
    const std::string m_browser_setting;
    ShopCookies& m_cookies;
    const ShopClient& m_shop;
    const SessionState& m_session;
    RunLog& m_log;
    PageView* m_view = nullptr;
    QTimer* m_keep_alive = nullptr;
    std::unique_ptr<LoginBrowser> m_browser;
    Task<> m_browser_run;
    // The browser runs for one reload of the seller page nobody sees.
    bool m_one_reload = false;
    Task<> m_login_page;
    Task<> m_http_renewal;
};
