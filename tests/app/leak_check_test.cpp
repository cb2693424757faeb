// The whole program over a login and a few send cycles, ended through its own exit button and
// teardown, after which the process ends as usual. Under AddressSanitizer the leak check runs at
// that exit and fails the test for any block that nothing reaches any more.

#include "app/teardown.h"
#include "sending/login_completion.h"
#include "tests/program_support/program_fixture.h"
#include "ui/program_end.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <gtest/gtest.h>

namespace {

// Of the visitors uv1..uv10, those with cstatus 1 or 3 may be sent a coupon.
constexpr int kVisitors = 10;
constexpr int kEligibleVisitors = 5;

class LeakCheckTest : public ::testing::Test, public ProgramFixture
{
  protected:
    void TearDown() override
    {
        set_end_program_handler(nullptr);
        set_teardown_parts(nullptr, nullptr);
    }

    // The countdown at its last second: the tick starts a cycle, which has ended when the tick
    // handler returns. Every visitor may be sent a coupon again.
    void run_cycle_from_the_countdown()
    {
        marketplace().shop().clear_visitors();
        marketplace().shop().clear_grants();
        marketplace().clear_requests();
        add_visitors(kVisitors);
        control<QLabel>("透明标签_成功数")->setText(QString());
        controls().state().countdown_elapsed = 59;
        controls().countdown_tick();
    }

    // Presses the stop button from the window thread once `sends` coupons are in flight or sent.
    void stop_after_sends(std::size_t sends_before_stop)
    {
        auto* watch = new QTimer(&window());
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch, sends_before_stop] {
            if (sends().size() < sends_before_stop)
                return;
            watch->stop();
            watch->deleteLater();
            click("按钮_停止发券");
        });
        watch->start(2);
    }
};

TEST_F(LeakCheckTest, ALoginAndSendCyclesEndThroughTheProgramsTeardown)
{
    // The login is held as if the session keeper had captured it; the program goes on from it.
    complete_login(controls());
    ASSERT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 2);
    set_frequency(QStringLiteral("1"));
    const int threads_before = live_threads();

    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        run_cycle_from_the_countdown();
        EXPECT_EQ(control<QLabel>("透明标签_成功数")->text(),
                  QStringLiteral("成功数：%1").arg(kEligibleVisitors));
        EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
    }

    // A cycle stopped while its sends are in flight.
    marketplace().set_latency(std::chrono::milliseconds(200));
    stop_after_sends(2);
    run_cycle_from_the_countdown();
    marketplace().set_latency(std::chrono::milliseconds(0));
    EXPECT_LT(sends().size(), static_cast<std::size_t>(kEligibleVisitors));
    EXPECT_FALSE(control<QTimer>("时钟_倒计时")->isActive());
    EXPECT_TRUE(control<QPushButton>("按钮_自动发券")->isEnabled());
    // The process may end as usual only once no worker thread is left to meet released state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live_threads() <= threads_before; }, 5000))
        << live_threads() << " threads, " << threads_before << " before the cycles";

    // The seller exits from the running message loop, as in the program.
    set_end_program_handler(end_program_through_main);
    set_teardown_parts(nullptr, &session().session_state());
    QTimer::singleShot(0, &window(), [this] { click("超级按钮_退出软件"); });
    // Should the ending not end the loop, the loop ends anyway and the test fails.
    QTimer::singleShot(10000, &window(), [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back().text, QStringLiteral("是否确定退出软件？"));
    EXPECT_TRUE(session().session_state().session_token.empty());
    EXPECT_TRUE(session().session_state().cookie_header().empty());
}

} // namespace
