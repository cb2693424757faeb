#include "app/program_wiring.h"
#include "sending/shop_run.h"
#include "session/cookie_texts.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "session/page_view.h"
#include "session/read_cookies.h"
#include "session/session_keeper.h"
#include "shop/session_state.h"
#include "simulator/demo_shop.h"
#include "simulator/sim_pages.h"
#include "tests/program_support/history_slot.h"
#include "tests/program_support/login_by_hand.h"
#include "tests/qt_support/find_control.h"
#include "tests/qt_support/qt_test_environment.h"
#include "tests/session/login_fixture.h"
#include "tests/support/marketplace_session.h"
#include "text/url_coding.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <vector>

namespace {

class LoginSessionTest : public LoginSessionFixture
{
};

TEST_F(LoginSessionTest, StartsHiddenAndLogsThePageLoadWithoutABrowser)
{
    start_login_session();
    EXPECT_FALSE(login_window().isVisible());
    EXPECT_EQ(login_window().windowTitle(), QStringLiteral("为了您的安全，请用子账号登陆！"));
    // The page lies so that the window shows it from x 700, y 130 on: a point of the view is the
    // same point of the page.
    EXPECT_EQ(control<PageView>(login_window(), "超文本浏览框1")->geometry(),
              QRect(-700, -130, 1226, 500));
    EXPECT_TRUE(wait_until([this] { return log_holds(kPageLoadedLog); }));
    EXPECT_FALSE(login_window().isVisible());
    // The seller page was loaded over the shop's own client; no browser runs for a hidden window.
    EXPECT_FALSE(login_window().browser_running());
    bool seller_page_loaded = false;
    for (const RecordedRequest& request : marketplace_session.marketplace().requests())
        seller_page_loaded = seller_page_loaded || request.path == "/seller_admin.htm";
    EXPECT_TRUE(seller_page_loaded);
}

TEST_F(LoginSessionTest, LoginInTheBrowserIsCapturedAndASendCycleUsesIt)
{
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    load_demo_shop(marketplace.shop());
    start_login_session();
    log_in_through_browser();

    const std::string header = marketplace_session.session_state().cookie_header();
    EXPECT_FALSE(marketplace_session.session_state().session_token.empty());
    EXPECT_TRUE(cookie_value(header, "_tb_token_") ==
                marketplace_session.session_state().session_token);
    EXPECT_TRUE(
        marketplace.sessions().token_valid(marketplace_session.session_state().session_token));
    EXPECT_FALSE(login_window().isVisible());
    // The token is an HttpOnly cookie, read through the browser's own store; the browser ends
    // once the login is the program's.
    EXPECT_TRUE(wait_until([this] { return !login_window().browser_running(); }));
    EXPECT_FALSE(timer("时钟_登陆判断")->isActive());
    EXPECT_TRUE(timer("时钟_刷新")->isActive());
    EXPECT_EQ(timer("时钟_刷新")->interval(), 60000);
    EXPECT_TRUE(log_holds(
        QStringLiteral("您当前的登陆账号为【青禾小店】\r\n正在刷新优惠券信息...完成！\r\n")));
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：青禾小店"));
    EXPECT_TRUE(messages.empty());

    // The coupons came from the marketplace, asked for with the captured cookies.
    auto* coupons = control<QTreeWidget>(*window, "超级列表框_优惠券");
    ASSERT_EQ(coupons->topLevelItemCount(), static_cast<int>(marketplace.shop().coupons().size()));
    bool asked_with_session = false;
    for (const RecordedRequest& request : marketplace.requests()) {
        // The simulator's server hands header values over percent-decoded.
        if (request.path == "/rest/coupon-toolkit/livecoupons")
            asked_with_session = request.header("cookie") == url_decode(header);
    }
    EXPECT_TRUE(asked_with_session);

    coupons->setCurrentItem(coupons->topLevelItem(1));
    const std::string coupon_id = to_local(coupons->topLevelItem(1)->text(5));
    std::size_t eligible = 0;
    for (const SimVisitor& visitor : marketplace.shop().visitors())
        eligible += visitor.cstatus != 0 && visitor.cstatus != 2;
    ASSERT_GT(eligible, 0u);
    QTest::mouseClick(control<QPushButton>(*window, "按钮_自动发券"), Qt::LeftButton);
    EXPECT_TRUE(wait_until([&] { return marketplace.shop().grants().size() == eligible; }));
    for (const SimGrant& grant : marketplace.shop().grants())
        EXPECT_EQ(std::to_string(grant.coupon_id), coupon_id);
    EXPECT_TRUE(wait_until([this] { return log_holds(QStringLiteral("本次发券已完成！")); }));
}

TEST_F(LoginSessionTest, TheLoginButtonPressedAgainWhileTheCheckWaitsCapturesOnce)
{
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    load_demo_shop(marketplace.shop());
    start_login_session();
    ASSERT_TRUE(wait_until([this] { return log_holds(kPageLoadedLog); }));
    auto* login_button = control<QPushButton>(*window, "按钮_登陆");
    // Run inside the waiting capture: once its check has fired, the button is pressed again; once
    // that second check has fired too, the seller logs in.
    int presses = 1;
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (timer("时钟_登陆判断")->isActive())
            return;
        if (presses == 1) {
            ++presses;
            QTest::mouseClick(login_button, Qt::LeftButton);
        } else {
            steps.stop();
            submit_login_form(QStringLiteral("青禾小店:小青"));
        }
    });
    steps.start(5);
    QTest::mouseClick(login_button, Qt::LeftButton);
    ASSERT_TRUE(wait_until([this] { return log_holds(QStringLiteral("完成！")); }));

    EXPECT_EQ(presses, 2);
    EXPECT_EQ(to_qstring(run_log.since(0)).count(QStringLiteral("您当前的登陆账号为【青禾小店】")),
              1);
    std::size_t coupon_lists = 0;
    for (const RecordedRequest& request : marketplace.requests())
        coupon_lists += request.path == "/rest/coupon-toolkit/livecoupons";
    EXPECT_EQ(coupon_lists, 1u);
}

TEST_F(LoginSessionTest, ClosingHidesTheWindowAndTheSessionLastsUntilTheMarketplaceEndsIt)
{
    start_login_session();
    QSignalSpy login_back(&login->keeper(), &SessionKeeper::login_back);
    log_in_through_browser();
    const std::string token = marketplace_session.session_state().session_token;
    EXPECT_EQ(login_back.count(), 0) << "a first login is no login back";

    // The shop has no coupon: the login stands, the seller is told once the refresh's reply is in,
    // the refresh line stays open.
    ASSERT_TRUE(wait_until([this] { return !messages.empty(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("店铺没有可用优惠券为空，请先创建！"));
    EXPECT_EQ(messages[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(to_qstring(run_log.since(0)).endsWith(QStringLiteral("正在刷新优惠券信息...")));
    EXPECT_FALSE(timer("时钟_倒计时")->isActive());

    login_window().show();
    EXPECT_FALSE(login_window().close());
    EXPECT_FALSE(login_window().isVisible());

    // Pressed again while logged in: the window shows the same session and the check stops.
    QTest::mouseClick(control<QPushButton>(*window, "按钮_登陆"), Qt::LeftButton);
    EXPECT_TRUE(login_window().isVisible());
    EXPECT_TRUE(wait_until([this] { return !timer("时钟_登陆判断")->isActive(); }));
    EXPECT_EQ(marketplace_session.session_state().logged_in, 1);
    EXPECT_TRUE(browser_token() == token);

    // A keep-alive tick while the token is there keeps the login.
    login->keeper().keep_alive_tick();
    ASSERT_TRUE(wait_until([this] { return !login->keeper().keeping_alive(); }));
    EXPECT_EQ(marketplace_session.session_state().logged_in, 1);
    EXPECT_TRUE(marketplace_session.session_state().session_token == token);

    login_window().navigate(QString::fromStdString(marketplace_session.marketplace().base_url()) +
                            QStringLiteral("/logout"));
    ASSERT_TRUE(wait_until([this] { return browser_token().empty(); }));
    // Logged out, the profile holds no login to renew from: the seller is told, once.
    const std::size_t log_before = run_log.end();
    login->keeper().keep_alive_tick();
    ASSERT_TRUE(wait_until([this] { return !login->keeper().keeping_alive(); }));
    EXPECT_EQ(marketplace_session.session_state().logged_in, 0);
    EXPECT_TRUE(marketplace_session.session_state().session_token.empty());
    EXPECT_EQ(to_qstring(run_log.since(log_before)).count(QStringLiteral("登陆已失效")), 1);
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：登陆已失效，请重新登陆"));
    EXPECT_TRUE(marketplace_session.session_state().login_lost());
}

TEST_F(LoginSessionTest, TheReloadButtonOfAHiddenWindowRenewsOverHttpWithoutABrowser)
{
    start_login_session();
    log_in_through_browser();
    ASSERT_TRUE(wait_until([this] { return !login_window().browser_running(); }));
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    marketplace.clear_requests();
    const auto seller_page_loads = [&marketplace] {
        std::size_t loads = 0;
        for (const RecordedRequest& request : marketplace.requests())
            loads += request.path == "/seller_admin.htm";
        return loads;
    };

    control<QPushButton>(login_window(), "按钮1")->click();
    EXPECT_TRUE(wait_until([&] { return seller_page_loads() >= 1; }));
    EXPECT_TRUE(wait_until([this] { return !login_window().renewal_pending(); }));
    EXPECT_FALSE(login_window().browser_running());
    EXPECT_EQ(marketplace_session.session_state().logged_in, 1);
}

TEST_F(LoginSessionTest, TheReloadButtonOfTheShownWindowReloadsItsPage)
{
    start_login_session();
    QTest::mouseClick(control<QPushButton>(*window, "按钮_登陆"), Qt::LeftButton);
    ASSERT_TRUE(wait_until([this] { return login_page_ready(login_window()); }));
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    marketplace.clear_requests();
    control<QPushButton>(login_window(), "按钮1")->click();
    EXPECT_FALSE(login_window().is_complete());
    EXPECT_TRUE(wait_until([&] {
        for (const RecordedRequest& request : marketplace.requests())
            if (request.path == "/seller_admin.htm")
                return login_window().is_complete();
        return false;
    }));
    EXPECT_TRUE(login_window().isVisible());
}

TEST_F(LoginSessionTest, WithoutABrowserTheLoginButtonSaysSoAndTheRestWorks)
{
    // No browser on the search path, and none named in the settings.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", storage.path().toLocal8Bit());
    start_login_session();
    ASSERT_TRUE(wait_until([this] { return log_holds(kPageLoadedLog); }));
    const std::string found = login_window().browser_program();
    QTest::mouseClick(control<QPushButton>(*window, "按钮_登陆"), Qt::LeftButton);
    qputenv("PATH", path);
    if (!found.empty())
        GTEST_SKIP() << "a browser is installed where the program looks beside the search path";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].text.startsWith(QStringLiteral("未找到可用的浏览器（Edge 或 Chrome）")));
    EXPECT_FALSE(login_window().isVisible());
    EXPECT_FALSE(timer("时钟_登陆判断")->isActive());
}

TEST_F(LoginSessionTest, ALoginCapturedJustBeforeTheEndOutlivesARestart)
{
    load_demo_shop(marketplace_session.marketplace().shop());
    start_login_session();
    log_in_through_browser();
    const std::string token = marketplace_session.session_state().session_token;

    // The program's ending at once after the login: the shop's cookies are in its own file.
    login->login_window().shut_down_browser();
    login.reset();
    close_window();

    // The next start, on the same profile. The marketplace takes no new login: only the kept
    // one can reach it, and the seller page is asked for with it.
    marketplace_session.session_state().logged_in = 0;
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    marketplace.set_logins_refused(true);
    marketplace.clear_requests();
    open_window();
    start_login_session();
    std::string kept_token;
    ASSERT_TRUE(wait_until([&] {
        for (const RecordedRequest& request : marketplace.requests())
            if (request.path == "/seller_admin.htm")
                kept_token = cookie_value(request.header("cookie"), "_tb_token_");
        return !kept_token.empty();
    }));
    EXPECT_TRUE(kept_token == token);

    // The login button finds the kept login at once: no new login is possible, and the
    // session's coupon list comes from the marketplace with it.
    QTest::mouseClick(control<QPushButton>(*window, "按钮_登陆"), Qt::LeftButton);
    EXPECT_TRUE(wait_until([this] { return marketplace_session.session_state().logged_in == 1; }));
    EXPECT_TRUE(marketplace_session.session_state().session_token == token);
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：青禾小店"));
    EXPECT_TRUE(wait_until([this] {
        return control<QTreeWidget>(*window, "超级列表框_优惠券")->topLevelItemCount() > 0;
    }));
}

TEST_F(LoginSessionTest, APageThatNeverLoadsKeepsItsLineOpenAndTheWindowStillCloses)
{
    marketplace_session.marketplace().stop();
    start_login_session();
    EXPECT_TRUE(wait_until(
        [this] { return log_holds(QStringLiteral("正在打开【淘宝官方登陆页面】...")); }));
    QTest::qWait(1500);
    EXPECT_TRUE(
        to_qstring(run_log.since(0)).endsWith(QStringLiteral("正在打开【淘宝官方登陆页面】...")));
    // The login-page thread is still asking; the window's end must not wait on it for long.
    login.reset();
}

} // namespace

namespace {

TEST_F(LoginSessionTest, ASessionTheMarketplaceEndedIsRenewedFromTheProfileWithoutTheSeller)
{
    start_login_session();
    log_in_through_browser();
    const std::string token = marketplace_session.session_state().session_token;

    // The marketplace ends the session but renews it for a browser that holds the long-lived
    // login: the seller page a keep-alive loads brings the new token, which the next keep-alive
    // takes up; nobody is told of a loss.
    marketplace_session.marketplace().apply_session_event(SimSessionEvent::renew);
    const std::size_t log_before = run_log.end();
    login->keeper().keep_alive_tick();
    ASSERT_TRUE(wait_until([this] { return !login->keeper().keeping_alive(); }));
    ASSERT_TRUE(wait_until([&] { return !(browser_token() == token); }));
    login->keeper().keep_alive_tick();
    ASSERT_TRUE(wait_until([this] { return !login->keeper().keeping_alive(); }));
    const std::string renewed = marketplace_session.session_state().session_token;
    EXPECT_FALSE(renewed.empty());
    EXPECT_FALSE(renewed == token);
    EXPECT_EQ(marketplace_session.session_state().logged_in, 1);
    EXPECT_FALSE(marketplace_session.session_state().login_lost());
    EXPECT_FALSE(to_qstring(run_log.since(log_before)).contains(QStringLiteral("登陆已失效")));
    EXPECT_TRUE(marketplace_session.marketplace().sessions().token_valid(renewed));
}

} // namespace

namespace {

TEST_F(LoginSessionTest, ASessionOnlyThePagesScriptRenewsIsRenewedInABrowserNobodySees)
{
    start_login_session();
    log_in_through_browser();
    ASSERT_TRUE(wait_until([this] { return !login_window().browser_running(); }));
    const std::string token = marketplace_session.session_state().session_token;
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    marketplace.set_renewal_by_script(true);
    marketplace.apply_session_event(SimSessionEvent::renew);
    marketplace.clear_requests();

    // The service refused the session: the seller page over HTTP brings no fresh token, the page
    // loaded once in a browser nobody sees does, through its own script.
    Task<bool> renewal = login->keeper().renew();
    renewal.start();
    ASSERT_TRUE(wait_until([&] { return renewal.done(); }));
    const std::string renewed = marketplace_session.session_state().session_token;
    EXPECT_FALSE(renewed == token);
    EXPECT_TRUE(marketplace.sessions().token_valid(renewed));
    EXPECT_TRUE(log_holds(QStringLiteral("登陆已自动续期")));
    EXPECT_FALSE(login_window().isVisible());
    bool script_ran = false;
    for (const RecordedRequest& request : marketplace.requests())
        script_ran = script_ran || request.path == kSimSessionRenewalPath;
    EXPECT_TRUE(script_ran);
    EXPECT_TRUE(wait_until([this] { return !login_window().browser_running(); }));
}

} // namespace
