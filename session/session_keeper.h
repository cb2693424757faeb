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
class ShopClient;

// Captures the shop login made in the login browser into the session state, shows it on the main
// window, keeps it alive by loading the seller page once a minute, and notices its end: it renews
// a session the marketplace ended from the browser's profile where it can, and otherwise tells
// the seller that the login is lost. A lost login is tested again every minute, and taken up again
// as soon as the service accepts the token the seller page leaves. Everything runs on the window
// thread; the service is asked off it.
class SessionKeeper final : public QObject, public SessionRenewal
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionKeeper)

  public:
    // The session must outlive the keeper, and so must `shop`, the shop's client, through which it
    // asks whether the service accepts a lost login again; `settings` give the seller page and the
    // cookie domain. The keeper tells in `log` of each login captured, renewed, lost or back.
    SessionKeeper(LoginBrowserWindow& login_window, SessionState& session, const ShopClient& shop,
                  ShopSettings settings, RunLog& log);
    ~SessionKeeper() override;

    // The login button: show the login window and let the login check fire in a second.
    void login_clicked();
    // `时钟_登陆判断`: fires once per press of the login button.
    void login_check_tick();
    // Looks every half second until the browser holds a login; then shows it and signals
    // session_captured.
    void capture_session();
    // Whether the keeper is inside a wait for the seller page or the service, which returns to the
    // window's event loop.
    bool busy() const { return m_renewing || m_reloading || m_testing; }
    // `时钟_刷新`: renews the session's cookies by loading the seller page; a token that changed
    // is taken up, and the login is given up when the page left none. While the login is lost, the
    // token the page leaves is tried on the service, and the login is back when it is accepted.
    void keep_alive_tick();
    // The keep-alive's reload of the seller page, or its test of a lost login, is in progress.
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
    // A login was captured after one was lost, or a lost one was accepted again.
    void login_back();
    // login_info() changed.
    void login_info_changed();

  private:
    // The session's cookie text from the browser, into the session state.
    void read_session_cookies();
    // Reloads the seller page, then gives up a login the page left without a token.
    Task<> keep_alive();
    // Reads the lost login's cookies afresh and takes the login up again when the service accepts
    // their token.
    Task<> test_lost_login();
    // Whether the service accepts the session of `cookie`: one read of the coupon list, on a thread
    // of its own.
    Task<bool> service_accepts(std::string cookie);
    // Loads the seller page with the shop's cookies, over HTTP or `in_browser`, and reads the
    // cookies it leaves, returning to the window's event loop until it has loaded (a moment more
    // for its cookies), `done_early` holds or ten seconds have passed.
    Task<> reload_seller_page(std::function<bool()> done_early, bool in_browser);

    void set_login_info(const QString& text);
    void look_for_login();
    // The login whose cookies the session holds is held from now on: the window goes, the
    // keep-alive runs and the status line names the account.
    void hold_login();

    LoginBrowserWindow& m_login_window;
    SessionState& m_session;
    const ShopClient& m_shop;
    const ShopSettings m_settings;
    RunLog& m_log;
    QTimer* m_login_check;
    QTimer* m_keep_alive;
    QString m_login_info;
    // A capture is waiting for the login.
    bool m_capturing = false;
    bool m_renewing = false;
    bool m_reloading = false;
    // The service is being asked whether it accepts a lost login again.
    bool m_testing = false;
    // The keep-alive's reload of the seller page; it ends first as the keeper goes.
    Task<> m_keeping_alive;
};
