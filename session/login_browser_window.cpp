#include "session/login_browser_window.h"

#include "browser/login_browser_location.h"
#include "engine/window_awaits.h"
#include "session/login_browser.h"
#include "session/page_view.h"
#include "session/private_file.h"
#include "session/shop_cookies.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "ui/run_log.h"
#include "ui/widget_placement.h"
#include "ui/wrapping_button.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Where the window's cut-out of the page begins: the login form.
constexpr QPoint kShownOrigin{700, 130};
// How often the cookies of a running browser are read into the shop's.
constexpr int kCookieLookMs = 500;
// A reload nobody sees ends after this many looks at the latest, loaded or not.
constexpr int kOneReloadLooks = 40;
// How long the start-up's first load of the seller page waits before it tries again.
constexpr int kLoginPageRetryMs = 5000;

} // namespace

LoginBrowserWindow::LoginBrowserWindow(const QString& profile_directory, const QString& seller_page,
                                       std::string browser_setting, ShopCookies& cookies,
                                       const ShopClient& shop, const SessionState& session,
                                       RunLog& log, QWidget* parent)
    : QWidget(parent), m_profile_directory(profile_directory), m_seller_page(seller_page),
      m_browser_setting(std::move(browser_setting)), m_cookies(cookies), m_shop(shop),
      m_session(session), m_log(log)
{
    setObjectName(QStringLiteral("LoginBrowserWindow"));
    name_shop(QString());
    setGeometry(50, 50, 380, 444);
    setFixedSize(380, 444);
    build_controls();
    m_login_page = open_login_page();
    m_login_page.start();
}

LoginBrowserWindow::~LoginBrowserWindow()
{
    // A load of the seller page in flight ends at once rather than be waited out.
    if (!m_login_page.done() || !m_http_renewal.done())
        m_shop.abort_exchanges();
    m_login_page.reset();
    m_http_renewal.reset();
    shut_down_browser();
}

void LoginBrowserWindow::name_shop(const QString& name)
{
    const QString title = QStringLiteral("为了您的安全，请用子账号登陆！");
    setWindowTitle(name.isEmpty() ? title : QStringLiteral("【%1】").arg(name) + title);
}

void LoginBrowserWindow::build_controls()
{
    // Only the part of the page from x 700, y 130 on falls inside the window: the login form.
    m_view =
        place<PageView>(this, "超文本浏览框1", {-kShownOrigin.x(), -kShownOrigin.y(), 1226, 500});
    m_view->set_shown_origin(kShownOrigin);
    // The notes and the button stay above the page, which reaches down to y 370.
    m_view->lower();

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
    return m_cookies.jar();
}

std::string LoginBrowserWindow::browser_program() const
{
    return find_login_browser(m_browser_setting).value_or(std::string());
}

bool LoginBrowserWindow::browser_running() const
{
    return m_browser && m_browser->running();
}

qint64 LoginBrowserWindow::browser_process_id() const
{
    return m_browser ? m_browser->process_id() : 0;
}

void LoginBrowserWindow::navigate(const QString& address)
{
    if (browser_running())
        m_browser->navigate(address);
}

bool LoginBrowserWindow::is_complete() const
{
    return browser_running() && m_browser->is_complete() && !m_browser->is_busy();
}

bool LoginBrowserWindow::renewal_pending() const
{
    return !m_http_renewal.done() || (m_one_reload && !m_browser_run.done()) ||
           (browser_running() && !is_complete());
}

void LoginBrowserWindow::renew_session()
{
    if (browser_running()) {
        m_browser->reload();
        return;
    }
    // A shown window without a page: the button tries the browser again.
    if (isVisible()) {
        start_browser(true);
        return;
    }
    // A browser that is ending has left its last cookies in the shop's already.
    if (!m_http_renewal.done())
        return;
    m_http_renewal = renew_over_http();
    m_http_renewal.start();
}

void LoginBrowserWindow::renew_session_in_browser()
{
    if (browser_running()) {
        m_browser->reload();
        return;
    }
    if (!m_browser_run.done())
        return;
    m_one_reload = true;
    start_browser(false);
}

Task<> LoginBrowserWindow::renew_over_http()
{
    co_await m_cookies.renew_over_http(m_shop);
}

void LoginBrowserWindow::start_browser(bool drawn)
{
    if (!m_browser_run.done())
        return;
    m_browser_run = run_browser(drawn);
    m_browser_run.start();
}

Task<> LoginBrowserWindow::run_browser(bool drawn)
{
    const std::string program = browser_program();
    if (program.empty()) {
        m_one_reload = false;
        m_view->set_notice(QString::fromUtf8(kNoLoginBrowserText));
        co_return;
    }
    make_private_folder(m_profile_directory.toStdString());
    m_browser = std::make_unique<LoginBrowser>(m_profile_directory);
    LoginBrowser& browser = *m_browser;
    // A browser nobody sees draws nothing; a window shown meanwhile gets a browser of its own once
    // this one has ended.
    if (drawn)
        m_view->show_browser(&browser);
    m_view->set_notice(QStringLiteral("正在打开【淘宝官方登陆页面】..."));
    const bool opened = co_await browser.open(program, m_cookies.cookies(), m_seller_page, drawn);
    if (opened) {
        // While the browser runs its cookie store is the shop's: a login made in the page is seen
        // within half a second.
        // A reload nobody sees ends a look after its page has loaded, or once the window is
        // shown, which needs a browser that draws.
        bool loaded = false;
        for (int look = 0; browser.running() && (drawn ? isVisible() : !isVisible()); ++look) {
            co_await wait_on_window_thread(kCookieLookMs);
            const bool was_loaded = loaded;
            loaded = browser.is_complete() && !browser.is_busy();
            if (std::optional<std::vector<StoredCookie>> cookies = co_await browser.cookies())
                m_cookies.replace(std::move(*cookies));
            if (!drawn && (was_loaded || look >= kOneReloadLooks))
                break;
        }
        // What the page set last is kept before the browser goes.
        if (std::optional<std::vector<StoredCookie>> cookies = co_await browser.cookies())
            m_cookies.replace(std::move(*cookies));
        co_await browser.close();
    } else {
        m_view->set_notice(
            QStringLiteral("浏览器未能打开登陆页面，请点【页面异常点此刷新】重试。"));
    }
    m_view->show_browser(nullptr);
    m_one_reload = false;
    m_browser.reset();
    // Shown again while the browser ended: a new one for the window.
    QTimer::singleShot(0, this, [this, opened] {
        if (isVisible() && opened)
            start_browser(true);
    });
}

void LoginBrowserWindow::shut_down_browser()
{
    if (m_browser)
        m_browser->close_now();
    m_browser_run.reset();
    m_browser.reset();
}

void LoginBrowserWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

void LoginBrowserWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    start_browser(true);
}

Task<> LoginBrowserWindow::open_login_page()
{
    m_log.append(QStringLiteral("正在打开【淘宝官方登陆页面】..."), false);
    const std::size_t opened_at = m_log.entries();
    // The seller page, loaded over the shop's own client with the kept cookies: the marketplace is
    // within reach, and a kept login has its cookies renewed.
    while (!co_await m_cookies.renew_over_http(m_shop))
        co_await wait_on_window_thread(kLoginPageRetryMs);
    // A kept login may have been captured before the page answered, and its line closed this one:
    // the word then belongs to no line, and would close another's open step.
    if (m_log.entries() == opened_at)
        m_log.append(QStringLiteral("成功！"), true);
    if (m_session.logged_in == 0)
        m_log.append(QStringLiteral("请手动登陆【淘宝子账号】，并合理分配权限！"), true);
}
