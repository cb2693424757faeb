#include "app/program_wiring.h"
#include "app/run_resumption.h"
#include "sending/shop_run.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "shop/session_state.h"
#include "simulator/demo_shop.h"
#include "tests/qt_support/find_control.h"
#include "tests/session/login_fixture.h"
#include "ui/main_window.h"
#include "ui/text_bridge.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A program that is ended with its run on and started again on the same settings and browser
// profile.
class RestartFixture : public LoginSessionFixture
{
  protected:
    // The seller logs in, chooses whether a run left on goes on after a restart and starts the
    // run; its first cycle sends. Returns the coupons it granted.
    std::size_t log_in_and_send(bool resume_chosen)
    {
        load_demo_shop(marketplace_session.marketplace().shop());
        start_login_session();
        control<QCheckBox>(*window, "复选框_重启后继续发券")->setChecked(resume_chosen);
        log_in_through_browser();
        EXPECT_TRUE(wait_until([this] {
            return control<QTreeWidget>(*window, "超级列表框_优惠券")->topLevelItemCount() > 0;
        }));
        QTest::mouseClick(control<QPushButton>(*window, "按钮_自动发券"), Qt::LeftButton);
        EXPECT_TRUE(wait_until([this] { return !run->cycle_underway(); }));
        return grants();
    }

    // The program ends with the run on, as on a machine's shutdown: its browser writes its
    // cookies as the ending shuts it down.
    void end_program()
    {
        login->login_window().shut_down_browser();
        login.reset();
        close_window();
    }

    // New visitors while the program was away, who may each get a coupon.
    void add_visitors_while_away(int count)
    {
        SimulatedMarketplace& marketplace = marketplace_session.marketplace();
        for (int i = 0; i < count; ++i) {
            SimVisitor visitor;
            visitor.uv = "back" + std::to_string(i);
            visitor.cstatus = 1;
            visitor.day = marketplace.shop().visitors().front().day;
            marketplace.shop().add_visitor(visitor);
        }
    }

    // The next start on the same settings and browser profile, as start-up makes it.
    void start_program()
    {
        marketplace_session.session_state().logged_in = 0;
        marketplace_session.session_state().session_token.clear();
        open_window();
        window->show();
        start_login_session();
        resume_run_if_asked(*run, login->keeper());
    }

    std::size_t grants() { return marketplace_session.marketplace().shop().grants().size(); }
};

// A run on when the program ended, and the seller's choice of whether it picks itself up.
class RunResumptionTest : public RestartFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RunResumptionTest, ARunOnAtTheEndStartsAgainAfterARestartOnlyWhenChosen)
{
    const bool chosen = GetParam();
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    const std::size_t sent = log_in_and_send(chosen);
    ASSERT_GT(sent, 0u);
    end_program();

    // New visitors while the program was away; nobody presses a button after the restart.
    add_visitors_while_away(4);
    marketplace.clear_requests();
    start_program();
    if (chosen) {
        // The kept login is found at once and the run starts with it.
        EXPECT_TRUE(wait_until([&] { return grants() == sent + 4; }));
        // The log holds the first run's lines too: the resumed cycle has ended once the run says
        // so.
        EXPECT_TRUE(wait_until([this] { return !run->cycle_underway(); }));
        EXPECT_TRUE(log_holds(QStringLiteral("本次发券已完成！")));
        EXPECT_TRUE(timer("时钟_倒计时")->isActive());
        EXPECT_FALSE(control<QPushButton>(*window, "按钮_自动发券")->isEnabled());
        EXPECT_EQ(login_info(), QStringLiteral("登陆信息：青禾小店"));
    } else {
        // The seller page loads with the kept login as at any start; a resumed run's login check
        // would take it up within half a second. The run waits for the seller.
        ASSERT_TRUE(wait_until([this] { return !browser_token().empty(); }));
        QTest::qWait(1000);
        EXPECT_EQ(marketplace_session.session_state().logged_in, 0);
        EXPECT_FALSE(timer("时钟_倒计时")->isActive());
        EXPECT_TRUE(control<QPushButton>(*window, "按钮_自动发券")->isEnabled());
        for (const RecordedRequest& request : marketplace.requests())
            EXPECT_NE(request.path, "/rest/uvinfo");
        EXPECT_EQ(grants(), sent);
    }
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(SellersChoice, RunResumptionTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "Chosen" : "NotChosen");
                         });

// The restart of a machine whose network comes up after the desktop: every service call fails
// when the resumed run finds its kept login, and succeeds again a while later. The run is on
// from the moment the login is found, opens no box, says why it sends nothing, and once the
// service is back its next due time reads the coupon list and sends.
class ResumedRunTest : public RestartFixture
{
};

TEST_F(ResumedRunTest, AResumedRunWhoseServiceFailsAtStartSendsOnceTheServiceIsBack)
{
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    const std::size_t sent = log_in_and_send(true);
    ASSERT_GT(sent, 0u);
    end_program();
    add_visitors_while_away(3);
    marketplace.set_fault(SimFault::error_page);
    marketplace.clear_requests();

    start_program();
    ASSERT_TRUE(wait_until([this] { return run->phase() == RunPhase::running; }));
    // Hurried from a second, with a cycle every minute, so that the next due time comes within
    // moments.
    timer("时钟_倒计时")->setInterval(5);
    run->frequency_finished(QStringLiteral("1"));
    ASSERT_TRUE(wait_until([this] { return log_holds(QStringLiteral("本次不发券")); }));
    EXPECT_TRUE(log_holds(QStringLiteral("优惠券刷新失败！（服务器返回错误，状态码500）")));
    EXPECT_EQ(login_info(), QStringLiteral("登陆信息：青禾小店"));
    EXPECT_EQ(run->phase(), RunPhase::running);
    EXPECT_FALSE(control<QPushButton>(*window, "按钮_自动发券")->isEnabled());
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
    // The list is asked for again at the next due times.
    ASSERT_TRUE(wait_until([&] {
        int asked = 0;
        for (const RecordedRequest& request : marketplace.requests())
            asked += request.path == "/rest/coupon-toolkit/livecoupons" ? 1 : 0;
        return asked >= 3;
    }));
    EXPECT_EQ(grants(), sent);

    marketplace.set_fault(SimFault::none);
    EXPECT_TRUE(wait_until([&] { return grants() == sent + 3; }))
        << to_qstring(run_log.since(0)).toStdString();
    EXPECT_TRUE(wait_until([this] { return !run->cycle_underway(); }));
    EXPECT_EQ(run->phase(), RunPhase::running);
    EXPECT_TRUE(timer("时钟_倒计时")->isActive() || run->cycle_underway());
    EXPECT_TRUE(messages.empty()) << messages.front().text.toStdString();
}

} // namespace
