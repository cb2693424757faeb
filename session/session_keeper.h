#pragma once

#include <QObject>

class LoginBrowserWindow;
class MainWindow;
class QTimer;
class SessionState;

// Captures the shop login made in the login browser into the session state, shows it on the main
// window, keeps it alive by loading the seller page once a minute, and notices its end.
// Everything runs on the window thread.
class SessionKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionKeeper)

  public:
    // The session must outlive the keeper.
    SessionKeeper(MainWindow& window, LoginBrowserWindow& login_window, SessionState& session);

    // The login button: show the login window and let the login check fire in a second.
    void login_clicked();
    // `时钟_登陆判断`: fires once per press of the login button.
    void login_check_tick();
    // Waits, handling window events, until the browser holds a login; then shows it and signals
    // session_captured.
    void capture_session();
    // `时钟_刷新`: renews the session's cookies and drops the login once the token is gone.
    void keep_alive_tick();

  signals:
    // A login was captured; the features that need it (the coupon list, the countdown) go on.
    void session_captured();

  private:
    // The session's cookie text from the browser, into the session state.
    void read_session_cookies();

    MainWindow& m_window;
    LoginBrowserWindow& m_login_window;
    SessionState& m_session;
    QTimer* m_login_check;
    QTimer* m_keep_alive;
    // A capture is waiting for the login.
    bool m_capturing = false;
};
