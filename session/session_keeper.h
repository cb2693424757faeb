#pragma once

#include "shop/session_renewal.h"
#include "shop/shop_settings.h"

#include <QObject>
#include <functional>
#include <string>

class LoginBrowserWindow;
class QTimer;
class RunLog;
class SessionState;

// Captures the shop login made in the login browser into the session state, shows it on the main
// window, keeps it alive by loading the seller page once a minute, and notices its end: it renews
// a session the marketplace ended from the browser's profile where it can, and otherwise tells
// the seller that the login is lost. Everything runs on the window thread.
class SessionKeeper final : public QObject, public SessionRenewal
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionKeeper)

  public:
    // The session must outlive the keeper; `settings` give the seller page and the cookie domain.
    // The keeper tells in `log` of each login captured, renewed or lost.
    SessionKeeper(LoginBrowserWindow& login_window, SessionState& session, ShopSettings settings,
                  RunLog& log);

    // The login button: show the login window and let the login check fire in a second.
    void login_clicked();
    // `时钟_登陆判断`: fires once per press of the login button.
    void login_check_tick();
    // Looks every half second until the browser holds a login; then shows it and signals
    // session_captured.
    void capture_session();
    // Whether the keeper is inside a wait for the seller page, which handles window events.
    bool busy() const { return m_renewing || m_reloading; }
    // `时钟_刷新`: renews the session's cookies by loading the seller page; a token that changed
    // is taken up, and the login is given up when the page left none.
    void keep_alive_tick();
    // The keep-alive's reload of the seller page is in progress.
    bool keeping_alive() const { return !m_keeping_alive.done(); }

    Task<bool> renew() override;
    void give_up() override;

    // What the status line says of this login ("登陆信息：..."); empty before any was captured.
    const QString& login_info() const { return m_login_info; }

  signals:
    // A login was captured; the features that need it (the coupon list, the countdown) go on.
    void session_captured();
    // The marketplace no longer accepts the login and it could not be renewed.
    void session_lost();
    // A login was captured after one was lost.
    void login_back();
    // login_info() changed.
    void login_info_changed();

  private:
    // The session's cookie text from the browser, into the session state.
    void read_session_cookies();
    // Reloads the seller page, then gives up a login the page left without a token.
    Task<> keep_alive();
    // Loads the seller page in the browser's profile and reads its cookies, returning to the
    // window's event loop until it has loaded (a moment more for its cookies), `done_early` holds
    // or ten seconds have passed.
    Task<> reload_seller_page(std::function<bool()> done_early);

    void set_login_info(const QString& text);
    void look_for_login();

    LoginBrowserWindow& m_login_window;
    SessionState& m_session;
    const ShopSettings m_settings;
    RunLog& m_log;
    QTimer* m_login_check;
    QTimer* m_keep_alive;
    QString m_login_info;
    // A capture is waiting for the login.
    bool m_capturing = false;
    bool m_renewing = false;
    bool m_reloading = false;
    // The keep-alive's reload of the seller page; it ends first as the keeper goes.
    Task<> m_keeping_alive;
};
