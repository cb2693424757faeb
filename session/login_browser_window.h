#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <thread>

class CookieJar;
class CookieStoreMirror;
class QWebEngineProfile;
class QWebEngineView;

// The small window in which the seller logs into the shop by hand: an embedded browser showing
// the cut-out of the seller page that holds the login form, a reload button and two notes. It is
// created hidden and starts loading the page at once on a thread of its own; closing it only
// hides it, so the browser and its session live as long as the window.
class LoginBrowserWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginBrowserWindow)

  public:
    // The browser keeps its cookies and cache under `storage_directory`.
    explicit LoginBrowserWindow(const QString& storage_directory, QWidget* parent = nullptr);
    ~LoginBrowserWindow() override;

    template <class Control> Control* control(const char* name) const
    {
        return findChild<Control*>(QString::fromUtf8(name));
    }

    // The browser's cookies as the session reads them.
    const CookieJar& cookie_jar() const;

    // The browser operations; window thread only.
    void navigate(const QString& address);
    void reload();
    // The last page load has finished with its document complete; false while a page loads.
    bool is_complete() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_controls();
    void open_login_page();
    // Runs `call` on the window thread and waits for it; false once the window is going away,
    // whether or not the call ran.
    bool on_window_thread(const std::function<void()>& call);

    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_browser = nullptr;
    CookieStoreMirror* m_cookies = nullptr;
    bool m_complete = false;

    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_login_page_done{false};
    std::thread m_login_page_thread;
};
