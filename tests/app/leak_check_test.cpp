// The whole program over a login and a few send cycles, ended through its own exit button and the
// program's ordered ending, which ends the process. Under AddressSanitizer the leak check runs on
// that very path and fails the exit code for any block that nothing reaches any more.

#include "app/program_ending.h"
#include "history/history_recorder.h"
#include "sending/login_completion.h"
#include "tests/program_support/program_fixture.h"
#include "tests/qt_support/fontconfig_leak_suppression.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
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
    // The countdown at its last second: the tick starts a cycle, awaited to its end. Every
    // visitor may be sent a coupon again.
    void run_cycle_from_the_countdown()
    {
        marketplace().shop().clear_visitors();
        marketplace().shop().clear_grants();
        marketplace().clear_requests();
        add_visitors(kVisitors);
        control<QLabel>("透明标签_成功数")->setText(QString());
        run().state().countdown_elapsed = 59;
        run().countdown_tick();
        await_cycle_end();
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

TEST_F(LeakCheckTest, ALoginAndSendCyclesEndThroughTheProgramsOwnEnding)
{
    QTemporaryDir history_directory;
    ASSERT_TRUE(history_directory.isValid());
    HistoryRecorder history(history_directory.filePath(QStringLiteral("history.sqlite")),
                            run_log());
    use_history(history);
    // The login is held as if the session keeper had captured it; the program goes on from it.
    complete_login(run(), run_log());
    await_coupon_work();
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
    // No worker thread is left once a stopped cycle has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live_threads() <= threads_before; }, 5000))
        << live_threads() << " threads, " << threads_before << " before the cycles";

    // The seller exits from the running message loop, as in the program; the ending ends the
    // process, so it runs in a process of its own, which starts this test afresh.
    ProgramEnding ending(run(), history, session().session_state(),
                         std::chrono::milliseconds(session().client().timeouts().total_ms),
                         run_log());
    QObject::connect(&window(), &MainWindow::exit_requested, &ending, &ProgramEnding::request);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTimer::singleShot(0, &window(), [this] { click("超级按钮_退出软件"); });
            QApplication::exec();
        },
        ::testing::ExitedWithCode(0), "");
    close_window();
}

} // namespace
