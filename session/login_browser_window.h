#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <thread>

class CookieJar;
class CookieStoreMirror;
class QWebEnginePage;
class QWebEngineProfile;
class QTimer;
class RunLog;
class QWebEngineView;
class SessionState;

// The small window in which the seller logs into the shop by hand: an embedded browser showing
// the cut-out of the seller page that holds the login form, a reload button and two notes. It is
// created hidden and starts loading the page at once on a thread of its own; closing it only
// hides it, so the browser profile and its session live as long as the window. Once a login is
// held, the window keeps its page only while it is shown.
class LoginBrowserWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginBrowserWindow)

  public:
    // The browser keeps its cookies and cache under `storage_directory` and shows the seller page
    // at `seller_page`. The session, which the window only reads, must outlive it, and so must
    // `log`, where the window tells how the login page opens.
    LoginBrowserWindow(const QString& storage_directory, const QString& seller_page,
                       const SessionState& session, RunLog& log, QWidget* parent = nullptr);
    ~LoginBrowserWindow() override;

    // The shop whose login this window is, named in its title while the program holds several;
    // none for one shop.
    void name_shop(const QString& name);

    // `时钟_刷新`, the keep-alive's timer.
    QTimer* keep_alive_timer() const { return m_keep_alive; }

    // The browser's cookies as the session reads them.
    const CookieJar& cookie_jar() const;

    // The browser operations; window thread only.
    void navigate(const QString& address);
    // The last page load has finished with its document complete; false while a page loads.
    bool is_complete() const;
    // Whether the seller page that renew_session asked for is still loading.
    bool renewal_pending() const;

    // From now on a hidden window holds no page (a page costs a renderer process); showing it
    // opens the seller page afresh. The session lives on in the profile's cookie store.
    void keep_page_only_while_shown();
    // Reloads the seller page, which renews the session: the window's page reloads, or a window
    // whose page was dropped loads the seller page once in a page of its own that goes once it
    // has loaded. The reload button (按钮1) and the keep-alive both come here.
    void renew_session();
    // Ends the browser: pages and profile go, and the profile's cookies are on disk when it
    // returns (or after a bounded wait). The window holds no browser afterwards.
    void shut_down_browser();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void build_controls();
    void create_browser();
    // Drops the page of a hidden window that needs none, once no load is under way.
    void drop_page_if_unneeded();
    void drop_renewal_page();
    void open_login_page();
    // Runs `call` on the window thread and waits for it; false once the window is going away,
    // whether or not the call ran.
    bool on_window_thread(const std::function<void()>& call);

    QString m_storage_directory;
    const QString m_seller_page;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_browser = nullptr;
    QWebEnginePage* m_renewal_page = nullptr;
    CookieStoreMirror* m_cookies = nullptr;
    QTimer* m_keep_alive = nullptr;
    bool m_complete = false;
    bool m_loading = false;
    bool m_page_only_while_shown = false;

    std::atomic<bool> m_closing{false};
    const SessionState& m_session;
    RunLog& m_log;
    std::atomic<bool> m_login_page_done{false};
    std::thread m_login_page_thread;
};
