#include "session/session_keeper.h"

#include "browser/login_browser_location.h"
#include "engine/window_awaits.h"
#include "session/cookie_texts.h"
#include "session/login_browser_window.h"
#include "session/read_cookies.h"
#include "session/shop_account.h"
#include "shop/local_literal.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "ui/message_box.h"
#include "ui/number_text.h"
#include "ui/run_log.h"
#include "ui/widget_placement.h"

#include <QTimer>
#include <functional>
#include <utility>

namespace {

// How long a renewal waits for the seller page to bring a fresh token: at most 40 times a quarter
// of a second, and a moment after the page has loaded.
constexpr int kRenewalWaits = 40;
constexpr int kRenewalWaitMs = 250;
// How often a capture looks whether the browser holds a login.
constexpr int kLoginLookMs = 500;

} // namespace

SessionKeeper::SessionKeeper(LoginBrowserWindow& login_window, SessionState& session,
                             const ShopClient& shop, ShopSettings settings, RunLog& log)
    : m_login_window(login_window), m_session(session), m_shop(shop),
      m_settings(std::move(settings)), m_log(log),
      m_login_check(place_timer(&login_window, "时钟_登陆判断")),
      m_keep_alive(login_window.keep_alive_timer())
{
    connect(m_login_check, &QTimer::timeout, this, &SessionKeeper::login_check_tick);
    connect(m_keep_alive, &QTimer::timeout, this, &SessionKeeper::keep_alive_tick);
}

SessionKeeper::~SessionKeeper()
{
    // The test's read ends at once rather than be waited out as its task goes with the keeper.
    if (m_testing)
        m_shop.abort_exchanges();
}

void SessionKeeper::login_clicked()
{
    // Without a browser there is no login page to show; the rest of the program works on.
    if (m_login_window.browser_program().empty()) {
        show_message(QString::fromUtf8(kNoLoginBrowserText), QStringLiteral("错误信息"),
                     MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    m_login_window.show();
    // After a loss the seller page is asked for afresh: it shows the login form.
    if (m_session.login_lost())
        m_login_window.navigate(QString::fromStdString(m_settings.seller_admin_url));
    set_timer_period(m_login_check, 1000);
}

void SessionKeeper::login_check_tick()
{
    set_timer_period(m_login_check, 0);
    // A second press of the login button fires the check again inside the waiting capture; that
    // one capture takes the login for both.
    if (m_session.logged_in == 0 && !m_capturing)
        capture_session();
}

void SessionKeeper::read_session_cookies()
{
    m_session.set_cookie_header(
        read_cookies(m_login_window.cookie_jar(), m_settings.cookie_domain));
    m_session.session_token = cookie_value(m_session.cookie_header(), "_tb_token_");
}

void SessionKeeper::capture_session()
{
    // No time-out: the seller may take as long as they like to log in.
    m_capturing = true;
    look_for_login();
}

void SessionKeeper::look_for_login()
{
    // A lost login that came back by itself ended the capture.
    if (!m_capturing)
        return;
    // After a loss, the token the marketplace no longer accepts may still be in the cookie store:
    // only a new one is a login. The browser is looked at again from the event loop, not from a
    // wait inside it, so that nothing of another shop is held beneath a login that takes long.
    if (m_session.session_token.empty() ||
        m_session.session_token == m_session.lost_token.value_or(std::string())) {
        read_session_cookies();
        QTimer::singleShot(kLoginLookMs, this, &SessionKeeper::look_for_login);
        return;
    }
    const bool after_loss = m_session.login_lost();
    hold_login();
    static const std::string account_opening = local_literal("您当前的登陆账号为【");
    static const std::string account_closing = local_literal("】");
    m_log.append(account_opening + *m_session.account + account_closing, true);

    emit session_captured();
    if (after_loss)
        emit login_back();
}

void SessionKeeper::hold_login()
{
    m_capturing = false;
    m_session.lost_token.reset();
    m_session.account = account_name(m_session.cookie_header());
    m_session.logged_in = 1;
    // The window's browser ends with it: the program holds the login's cookies from now on.
    m_login_window.hide();
    set_timer_period(m_keep_alive, 60000);
    set_login_info(QStringLiteral("登陆信息：") + shop_account_text(m_session));
}

void SessionKeeper::keep_alive_tick()
{
    // Before the first login there is nothing to keep; a lost login is tested again.
    const bool lost = m_session.login_lost();
    if ((m_session.logged_in == 0 && !lost) || m_reloading || m_testing)
        return;
    m_keeping_alive = lost ? test_lost_login() : keep_alive();
    m_keeping_alive.start();
}

Task<> SessionKeeper::keep_alive()
{
    // The cookies of the page this tick loads are read at once, so a token the marketplace
    // deleted is noticed now, not a minute later.
    std::function<bool()> never = [] { return false; };
    co_await reload_seller_page(std::move(never), false);
    // A login lost or captured while the page loaded has been dealt with already.
    if (m_session.logged_in == 0)
        co_return;
    // That load was the renewal: a token it changed is in the cookie header from now on, and
    // without a token after it the login is lost.
    if (m_session.session_token.empty())
        give_up();
}

Task<> SessionKeeper::test_lost_login()
{
    // The seller may be typing into the login form: the shown page is not reloaded under them,
    // its cookies are read as they stand.
    if (m_login_window.isVisible()) {
        read_session_cookies();
    } else {
        std::function<bool()> never = [] { return false; };
        co_await reload_seller_page(std::move(never), false);
    }
    // No token: the marketplace deleted it, and only the seller's new login brings one. A login
    // captured meanwhile is held already.
    const std::string token = m_session.session_token;
    if (token.empty() || !m_session.login_lost())
        co_return;
    const bool accepted = co_await service_accepts(m_session.cookie_header());
    // A refusal, or no answer, leaves the login lost until the next tick; the seller was told of
    // the loss once and hears nothing more of it.
    if (!accepted || !m_session.login_lost() || m_session.session_token != token)
        co_return;
    hold_login();
    m_log.append(RunLogEntry{stamped_log_text(QStringLiteral("：登陆已恢复")), true, true});
    emit login_back();
}

Task<bool> SessionKeeper::service_accepts(std::string cookie)
{
    // The coupon list: a read that changes nothing, leaves no error report, and whose reply is
    // the service's smallest. Only a reply read as the list is an acceptance.
    m_testing = true;
    auto read = [&shop = m_shop, cookie = std::move(cookie)]() mutable {
        return static_cast<bool>(shop.fetch_coupons(&cookie));
    };
    const bool accepted = co_await off_window_thread(std::move(read));
    m_testing = false;
    co_return accepted;
}

Task<> SessionKeeper::reload_seller_page(std::function<bool()> done_early, bool in_browser)
{
    m_reloading = true;
    if (in_browser)
        m_login_window.renew_session_in_browser();
    else
        m_login_window.renew_session();
    bool page_loaded = false;
    for (int wait = 0; wait < kRenewalWaits; ++wait) {
        co_await wait_on_window_thread(kRenewalWaitMs);
        // The page's cookies may arrive just after it has loaded: one more look, then no more.
        const bool last_look = page_loaded;
        page_loaded = !m_login_window.renewal_pending();
        read_session_cookies();
        if (done_early() || last_look)
            break;
    }
    m_reloading = false;
}

Task<bool> SessionKeeper::renew()
{
    if (m_renewing)
        co_return false;
    m_renewing = true;
    // The seller page, loaded in the browser's profile, may renew the token from a long-lived
    // login; the cookies arrive while the window handles its events.
    std::function<bool()> renewed_token = [this, refused = m_session.session_token] {
        return !m_session.session_token.empty() && m_session.session_token != refused;
    };
    co_await reload_seller_page(renewed_token, false);
    // A page whose own scripts renew the session needs a browser: one that nobody sees, for
    // this one reload.
    if (!renewed_token() && !m_login_window.browser_program().empty())
        co_await reload_seller_page(renewed_token, true);
    m_renewing = false;
    if (!renewed_token())
        co_return false;
    m_session.account = account_name(m_session.cookie_header());
    m_session.logged_in = 1;
    m_log.append(stamped_log_text(QStringLiteral("：登陆已自动续期")), true);
    co_return true;
}

void SessionKeeper::give_up()
{
    if (m_session.login_lost())
        return;
    m_session.lost_token = m_session.session_token;
    m_session.logged_in = 0;
    m_session.account.reset();
    // The keep-alive goes on: it tests the lost login every minute.
    // On a line of its own, even in the middle of a cycle's open line.
    m_log.append(
        RunLogEntry{stamped_log_text(QStringLiteral("：登陆已失效，请重新登陆")), true, true});
    set_login_info(QStringLiteral("登陆信息：登陆已失效，请重新登陆"));
    emit session_lost();
}

void SessionKeeper::set_login_info(const QString& text)
{
    m_login_info = text;
    emit login_info_changed();
}
