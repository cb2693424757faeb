#include "session/login_browser_window.h"

#include "engine/pump_wait.h"
#include "session/cookie_database_wait.h"
#include "session/cookie_store_mirror.h"
#include "session/kept_cookies.h"
#include "shop/session_state.h"
#include "ui/run_log.h"
#include "ui/widget_placement.h"
#include "ui/wrapping_button.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <chrono>

namespace {

// How long the ending waits for the profile to write its cookies; it takes a fraction of this.
constexpr std::chrono::seconds kCookieWriteLimit{5};

} // namespace

LoginBrowserWindow::LoginBrowserWindow(const QString& storage_directory, const QString& seller_page,
                                       const SessionState& session, RunLog& log, QWidget* parent)
    : QWidget(parent), m_storage_directory(storage_directory), m_seller_page(seller_page),
      m_session(session), m_log(log)
{
    setObjectName(QStringLiteral("LoginBrowserWindow"));
    name_shop(QString());
    setGeometry(50, 50, 380, 444);
    setFixedSize(380, 444);

    // A named profile keeps its cookies on disk, so a login outlives a restart of the program.
    // What it kept is read before the browser opens its database.
    std::vector<StoredCookie> kept =
        read_kept_cookies(storage_directory, std::chrono::system_clock::now());
    m_profile = new QWebEngineProfile(QStringLiteral("qinghe"), this);
    m_profile->setPersistentStoragePath(storage_directory);
    m_profile->setCachePath(storage_directory + QStringLiteral("/cache"));
    m_cookies = new CookieStoreMirror(m_profile->cookieStore(), this);
    m_cookies->add_kept_cookies(std::move(kept));
    build_controls();

    m_login_page_thread = std::thread([this] {
        open_login_page();
        m_login_page_done = true;
    });
}

LoginBrowserWindow::~LoginBrowserWindow()
{
    // The login-page thread may be waiting for a call on this thread: dropping the posted call
    // releases it, and it then sees that the window is closing.
    m_closing = true;
    while (!m_login_page_done) {
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_login_page_thread.join();
    shut_down_browser();
}

void LoginBrowserWindow::name_shop(const QString& name)
{
    const QString title = QStringLiteral("为了您的安全，请用子账号登陆！");
    setWindowTitle(name.isEmpty() ? title : QStringLiteral("【%1】").arg(name) + title);
}

void LoginBrowserWindow::shut_down_browser()
{
    if (!m_profile)
        return;
    // Pages must go before their profile; the profile's end makes the browser write its cookies.
    drop_renewal_page();
    delete m_browser;
    m_browser = nullptr;
    delete m_profile;
    m_profile = nullptr;
    wait_for_cookie_database_closed(m_storage_directory, kCookieWriteLimit);
}

void LoginBrowserWindow::create_browser()
{
    // Only the part of the page from x 700, y 130 on falls inside the window: the login form.
    m_browser = place<QWebEngineView>(this, "超文本浏览框1", {-700, -130, 1226, 500});
    m_browser->setPage(new QWebEnginePage(m_profile, m_browser));
    // The notes and the button stay above the browser, which reaches down to y 370.
    m_browser->lower();
    m_browser->show();
    connect(m_browser, &QWebEngineView::loadStarted, this, [this] {
        m_complete = false;
        m_loading = true;
    });
    connect(m_browser, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_complete = ok;
        m_loading = false;
        // Not inside the view's own signal.
        QTimer::singleShot(0, this, &LoginBrowserWindow::drop_page_if_unneeded);
    });
}

void LoginBrowserWindow::build_controls()
{
    create_browser();

    auto* reload_button = place<WrappingButton>(this, "按钮1", {310, 376, 61, 33},
                                                QStringLiteral("页面异常点此刷新"));
    connect(reload_button, &QPushButton::clicked, this, &LoginBrowserWindow::renew_session);

    place<QLabel>(this, "透明标签1", {6, 374, 336, 18},
                  QStringLiteral("1、请勿担心安全问题，本页面是淘宝官方网页！"));
    place<QLabel>(this, "透明标签2", {6, 391, 336, 18},
                  QStringLiteral("2、同时建议您使用子账号登陆(仅分配江湖策权限即可)！"));

    m_keep_alive = place_timer(this, "时钟_刷新");
}

const CookieJar& LoginBrowserWindow::cookie_jar() const
{
    return m_cookies->jar();
}

void LoginBrowserWindow::navigate(const QString& address)
{
    if (!m_profile)
        return;
    if (!m_browser)
        create_browser();
    m_complete = false;
    m_browser->load(QUrl(address));
}

void LoginBrowserWindow::keep_page_only_while_shown()
{
    m_page_only_while_shown = true;
    drop_page_if_unneeded();
}

void LoginBrowserWindow::drop_page_if_unneeded()
{
    if (!m_page_only_while_shown || isVisible() || !m_browser || m_loading)
        return;
    delete m_browser;
    m_browser = nullptr;
}

void LoginBrowserWindow::renew_session()
{
    if (m_browser) {
        m_browser->reload();
        return;
    }
    if (!m_profile)
        return;
    // A renewal that has not finished within the minute is replaced.
    drop_renewal_page();
    auto* page = new QWebEnginePage(m_profile, this);
    m_renewal_page = page;
    connect(page, &QWebEnginePage::loadFinished, this, [this, page] {
        // Not inside the page's own signal.
        QTimer::singleShot(0, this, [this, page] {
            if (m_renewal_page == page)
                drop_renewal_page();
        });
    });
    m_renewal_page->load(QUrl(m_seller_page));
}

void LoginBrowserWindow::drop_renewal_page()
{
    delete m_renewal_page;
    m_renewal_page = nullptr;
}

bool LoginBrowserWindow::is_complete() const
{
    return m_complete;
}

bool LoginBrowserWindow::renewal_pending() const
{
    return m_renewal_page != nullptr || (m_browser && !m_complete);
}

void LoginBrowserWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void LoginBrowserWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_browser && m_profile)
        navigate(m_seller_page);
}

void LoginBrowserWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    drop_page_if_unneeded();
}

bool LoginBrowserWindow::on_window_thread(const std::function<void()>& call)
{
    if (m_closing)
        return false;
    QMetaObject::invokeMethod(this, call, Qt::BlockingQueuedConnection);
    return !m_closing;
}

void LoginBrowserWindow::open_login_page()
{
    std::size_t opened_at = 0;
    if (!on_window_thread([this, &opened_at] {
            m_log.append(QStringLiteral("正在打开【淘宝官方登陆页面】..."), false);
            opened_at = m_log.entries();
        }) ||
        !on_window_thread([this] { navigate(m_seller_page); }))
        return;
    for (;;) {
        pump_wait(500);
        bool loaded = false;
        if (!on_window_thread([this, &loaded] { loaded = is_complete(); }))
            return;
        if (loaded)
            break;
    }
    // A kept login may have been captured before the page finished loading, and its line closed
    // this one: the word then belongs to no line, and would close another's open step.
    if (!on_window_thread([this, opened_at] {
            if (m_log.entries() == opened_at)
                m_log.append(QStringLiteral("成功！"), true);
        }))
        return;
    if (m_session.logged_in == 0)
        on_window_thread([this] {
            m_log.append(QStringLiteral("请手动登陆【淘宝子账号】，并合理分配权限！"), true);
        });
}
