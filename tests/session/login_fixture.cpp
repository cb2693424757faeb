#include "tests/session/login_fixture.h"

#include "app/program_wiring.h"
#include "app/shop_on_page.h"
#include "coupons/coupon_refresher.h"
#include "sending/shop_run.h"
#include "session/cookie_texts.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "session/read_cookies.h"
#include "shop/session_state.h"
#include "tests/program_support/login_by_hand.h"
#include "tests/qt_support/find_control.h"
#include "ui/main_window.h"
#include "ui/text_bridge.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The condition is tried before the deadline, so one that already holds succeeds even with a
// timeout of 0. qWait keeps handling events between tries; a plain sleep would hold up the very
// timers and page loads being waited for.
bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

const QString kPageLoadedLog = QStringLiteral(
    "正在打开【淘宝官方登陆页面】...成功！\r\n请手动登陆【淘宝子账号】，并合理分配权限！\r\n");

LoginSessionFixture::LoginSessionFixture()
{
    // Cleared so that a login seen later has to come from the browser.
    marketplace_session.session_state().set_cookie_header({});
    marketplace_session.session_state().session_token.clear();
    marketplace_session.session_state().logged_in = 0;
    set_message_handler([this](const ShownMessage& message) {
        messages.push_back(message);
        return MessageAnswer::Ok;
    });
    open_window();
    window->show();
}

void LoginSessionFixture::open_window()
{
    // The old window goes first, because the assignment below ends the run it shows.
    close_window();
    run = std::make_unique<ShopRun>(marketplace_session.client(), history, ShopScope{});
    wire_run_log(*run, run_log);
    window = std::make_unique<MainWindow>();
    run_log.attach_box(window->log_box());
    shop_on_page = &wire_operation_page(*window, *run, marketplace_session.client());
    // A window opened again after the login session was made needs its new view connected to the
    // same keeper.
    if (login)
        shop_on_page->show_login(login->keeper());
}

void LoginSessionFixture::close_window()
{
    // Detached first, so that the log keeps no pointer to a box that ends with the window.
    run_log.attach_box(nullptr);
    window.reset();
}

LoginSessionFixture::~LoginSessionFixture()
{
    login.reset();
    close_window();
    run.reset();
    set_message_handler({});
}

void LoginSessionFixture::start_login_session()
{
    login = std::make_unique<LoginSession>(marketplace_session.session_state(),
                                           marketplace_session.client(), storage.path(),
                                           marketplace_session.settings(), run_log);
    wire_login_session(*run, *login, run_log);
    shop_on_page->show_login(login->keeper());
}

bool LoginSessionFixture::log_holds(const QString& text) const
{
    return to_qstring(run_log.since(0)).contains(text);
}

LoginBrowserWindow& LoginSessionFixture::login_window()
{
    return login->login_window();
}

QTimer* LoginSessionFixture::timer(const char* name) const
{
    // The first match wins, in the order window, run, login window. A name found in neither of the
    // first two needs a login session to exist.
    for (const QObject* root :
         {static_cast<const QObject*>(window.get()), static_cast<const QObject*>(run.get())})
        if (auto* found = control<QTimer>(*root, name))
            return found;
    return control<QTimer>(login->login_window(), name);
}

QString LoginSessionFixture::login_info() const
{
    return control<QLabel>(*window, "状态条1_登陆信息")->text();
}

std::string LoginSessionFixture::browser_token() const
{
    // Asks the browser's jar rather than the session state, so it tells what the browser holds
    // whether or not the program has taken it over.
    return cookie_value(read_cookies(login->login_window().cookie_jar(),
                                     marketplace_session.settings().cookie_domain),
                        "_tb_token_");
}

void LoginSessionFixture::submit_login_form(const QString& account)
{
    ASSERT_TRUE(wait_until([this] { return login_page_ready(login_window()); }));
    log_in_by_hand(login_window(), account);
}

void LoginSessionFixture::log_in_through_browser()
{
    ASSERT_TRUE(wait_until([this] { return log_holds(kPageLoadedLog); }));
    QTest::mouseClick(control<QPushButton>(*window, "按钮_登陆"), Qt::LeftButton);
    EXPECT_TRUE(login_window().isVisible());
    EXPECT_EQ(timer("时钟_登陆判断")->interval(), 1000);
    submit_login_form(QStringLiteral("青禾小店:小青"));
    ASSERT_TRUE(wait_until([this] { return marketplace_session.session_state().logged_in == 1; }));
    // The login's refresh of the coupon list runs off the window thread: its reply is in once the
    // refresher rests.
    if (run) {
        ASSERT_TRUE(wait_until([this] { return !run->refresher().refreshing(); }));
    }
}
