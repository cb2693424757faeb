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

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A run on when the program ended, and the seller's choice of whether it picks itself up.
class RunResumptionTest : public LoginSessionFixture, public ::testing::WithParamInterface<bool>
{
  protected:
    // The program ends with the run on, as on a machine's shutdown: its browser writes its
    // cookies as the ending shuts it down.
    void end_program()
    {
        login->login_window().shut_down_browser();
        login.reset();
        close_window();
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

TEST_P(RunResumptionTest, ARunOnAtTheEndStartsAgainAfterARestartOnlyWhenChosen)
{
    const bool chosen = GetParam();
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    load_demo_shop(marketplace.shop());
    start_login_session();
    control<QCheckBox>(*window, "复选框_重启后继续发券")->setChecked(chosen);
    log_in_through_browser();
    ASSERT_TRUE(wait_until([this] {
        return control<QTreeWidget>(*window, "超级列表框_优惠券")->topLevelItemCount() > 0;
    }));
    QTest::mouseClick(control<QPushButton>(*window, "按钮_自动发券"), Qt::LeftButton);
    ASSERT_TRUE(wait_until([this] { return !run->cycle_underway(); }));
    const std::size_t sent = grants();
    ASSERT_GT(sent, 0u);
    end_program();

    // New visitors while the program was away; nobody presses a button after the restart.
    for (int i = 0; i < 4; ++i) {
        SimVisitor visitor;
        visitor.uv = "back" + std::to_string(i);
        visitor.cstatus = 1;
        visitor.day = marketplace.shop().visitors().front().day;
        marketplace.shop().add_visitor(visitor);
    }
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

} // namespace
