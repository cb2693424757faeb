#include "shop/http_transfer.h"
#include "tests/program_support/program_fixture.h"
#include "ui/run_log.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

enum class Phase
{
    count_request, // the first visitor page, read for the count
    fetch,         // the page task of the pooled fetch
    sending,       // the second coupon sent
};

enum class Action
{
    stop,
    stop_then_auto_send,
    countdown_reaches_zero,
};

struct InterruptionCase
{
    Phase phase;
    Action action;
};

void PrintTo(const InterruptionCase& test, std::ostream* out)
{
    static const char* const phases[] = {"count_request", "fetch", "sending"};
    static const char* const actions[] = {"stop", "stop_then_auto_send", "countdown_reaches_zero"};
    *out << phases[static_cast<int>(test.phase)] << "/" << actions[static_cast<int>(test.action)];
}

class RunInterruptionTest : public ::testing::TestWithParam<InterruptionCase>, public ProgramFixture
{
  protected:
    void SetUp() override
    {
        add_visitors(10);
        fill_coupon_table();
        marketplace().clear_requests();
        // Each request stays in flight long enough for the action to be handled during it.
        marketplace().set_latency(std::chrono::milliseconds(200));
        m_threads_before = live_threads();
    }

    // Runs `action` from the window thread as soon as the marketplace has received the request
    // that marks `phase`, while that request is still in flight.
    void act_during(Phase phase, std::function<void()> action)
    {
        auto* watch = new QTimer(&window());
        QObject::connect(watch, &QTimer::timeout, watch, [this, phase, watch, action] {
            if (!reached(phase))
                return;
            watch->stop();
            watch->deleteLater();
            action();
        });
        watch->start(2);
    }

    bool reached(Phase phase)
    {
        switch (phase) {
        case Phase::count_request:
            return !visitor_pages_requested().empty();
        case Phase::fetch:
            return visitor_pages_requested().size() >= 2;
        case Phase::sending:
            return sends().size() >= 2;
        }
        return false;
    }

    void perform(Action action)
    {
        switch (action) {
        case Action::stop:
            click("按钮_停止发券");
            break;
        case Action::stop_then_auto_send:
            click("按钮_停止发券");
            click("按钮_自动发券");
            break;
        case Action::countdown_reaches_zero:
            set_frequency(QStringLiteral("1"));
            run().state().countdown_elapsed = 59;
            run().countdown_tick();
            break;
        }
    }

    void expect_no_thread_left()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return live_threads() <= m_threads_before; }, 5000))
            << live_threads() << " threads, " << m_threads_before << " before the cycle";
    }

    // The visitor table holds one cycle's rows, numbered 1..10 and with its outcomes, and the
    // success counter agrees with them.
    void expect_one_complete_cycle_shown()
    {
        auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
        ASSERT_EQ(visitors->topLevelItemCount(), 10);
        int successes = 0;
        for (int row = 0; row < 10; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(row_text(visitors, row, 0), QString::number(row + 1));
            EXPECT_EQ(row_text(visitors, row, 1), QStringLiteral("uv%1").arg(row + 1));
            const QString outcome = row_text(visitors, row, 2);
            EXPECT_TRUE(outcome == QStringLiteral("不可发券") ||
                        outcome == QStringLiteral("已发券") ||
                        outcome == QStringLiteral("发券成功"))
                << outcome.toStdString();
            successes += outcome == QStringLiteral("发券成功");
        }
        EXPECT_EQ(run().cycle().counts().success_count, successes);
        EXPECT_EQ(control<QLabel>("透明标签_成功数")->text(),
                  QStringLiteral("成功数：%1").arg(successes));
        EXPECT_EQ(control<QLabel>("标签_发券进度")->text(), QStringLiteral("发券进度：100%"));
    }

    void expect_controls(bool running)
    {
        EXPECT_EQ(control<QPushButton>("按钮_自动发券")->isEnabled(), !running);
        EXPECT_EQ(control<QPushButton>("按钮_暂停发券")->isEnabled(), running);
        EXPECT_EQ(control<QPushButton>("按钮_停止发券")->isEnabled(), running);
        EXPECT_EQ(control<QPushButton>("按钮_优惠券_刷新")->isEnabled(), !running);
        EXPECT_EQ(control<QTimer>("时钟_倒计时")->isActive(), running);
    }

    // No visitor was sent a coupon twice: the cycles did not overlap.
    void expect_each_visitor_sent_at_most_once()
    {
        std::map<std::string, int> times;
        for (const auto& send : sends())
            ++times[send];
        for (const auto& [send, count] : times)
            EXPECT_EQ(count, 1) << send;
    }

    int m_threads_before = 0;
};

TEST_P(RunInterruptionTest, ControlsActDuringTheRequestInFlight)
{
    const auto [phase, action] = GetParam();
    std::size_t sends_at_action = 0;
    std::size_t pages_at_action = 0;
    act_during(phase, [&, action = action] {
        sends_at_action = sends().size();
        pages_at_action = visitor_pages_requested().size();
        perform(action);
    });

    click_and_await_cycle("按钮_自动发券");

    const QString log = log_added();
    const QString first_line_end = QStringLiteral("本次刷新已完成！");
    const QString second_line_end = QStringLiteral("本次发券已完成！");
    if (action == Action::stop) {
        // Nothing further was asked of the marketplace once the stop was handled.
        EXPECT_EQ(sends().size(), sends_at_action);
        EXPECT_EQ(visitor_pages_requested().size(), pages_at_action);
        expect_controls(false);
        EXPECT_EQ(control<QPushButton>("按钮_停止发券")->text(), QStringLiteral("停止发券 "));
        EXPECT_TRUE(run_log().line_closed());
        EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n")));
        EXPECT_FALSE(log.contains(second_line_end));
        EXPECT_EQ(log.contains(first_line_end), phase == Phase::sending);
        auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
        if (phase == Phase::sending) {
            // Rows up to the visitor whose coupon was in flight; that send ran to its reply,
            // which the row shows.
            const int shown = visitors->topLevelItemCount();
            ASSERT_GE(shown, 2);
            EXPECT_EQ(row_text(visitors, shown - 1, 1),
                      QString::fromStdString(sends().back().substr(sends().back().find('/') + 1)));
            EXPECT_EQ(row_text(visitors, shown - 1, 2), QStringLiteral("发券成功"));
        } else {
            EXPECT_EQ(visitors->topLevelItemCount(), 0);
        }
    } else {
        // The second cycle ran after the first had returned, never inside it.
        expect_one_complete_cycle_shown();
        expect_each_visitor_sent_at_most_once();
        expect_controls(true);
        EXPECT_EQ(control<QPushButton>("按钮_暂停发券")->text(), QStringLiteral("暂停发券 "));
        EXPECT_EQ(log.count(QStringLiteral("：正在刷新旺旺列表...")), 2);
        const int completed_cycles = action == Action::countdown_reaches_zero ? 2 : 1;
        EXPECT_EQ(log.count(second_line_end), completed_cycles);
        EXPECT_TRUE(log.endsWith(second_line_end + QStringLiteral("\r\n")));
    }
    expect_no_thread_left();
}

INSTANTIATE_TEST_SUITE_P(
    EveryPhase, RunInterruptionTest,
    ::testing::Values(InterruptionCase{Phase::count_request, Action::stop},
                      InterruptionCase{Phase::fetch, Action::stop},
                      InterruptionCase{Phase::sending, Action::stop},
                      InterruptionCase{Phase::count_request, Action::stop_then_auto_send},
                      InterruptionCase{Phase::fetch, Action::stop_then_auto_send},
                      InterruptionCase{Phase::sending, Action::stop_then_auto_send},
                      InterruptionCase{Phase::count_request, Action::countdown_reaches_zero},
                      InterruptionCase{Phase::fetch, Action::countdown_reaches_zero},
                      InterruptionCase{Phase::sending, Action::countdown_reaches_zero}));

class StalledServiceTest : public ::testing::TestWithParam<SimFault>, public ProgramFixture
{
  protected:
    // The limits of a real run: without handling events meanwhile the window would freeze for the
    // stall limit, or for as long as a trickling reply takes.
    StalledServiceTest() : ProgramFixture({}, {2000, 30, 90000}) {}

    void SetUp() override
    {
        add_visitors(4);
        fill_coupon_table();
        marketplace().clear_requests();
        marketplace().set_trickle_interval(std::chrono::milliseconds(1000));
    }
};

TEST_P(StalledServiceTest, WindowHandlesEventsDuringTheRequestAndStopEndsIt)
{
    marketplace().set_fault(GetParam());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    int ticks_at_stop = 0;
    QTimer::singleShot(300, &window(), [&] {
        ticks_at_stop = ticks;
        click("按钮_停止发券");
    });

    QElapsedTimer elapsed;
    elapsed.start();
    click_and_await_cycle("按钮_自动发券");

    // Far below the 30 s the stalled request would have held the cycle.
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_GT(ticks_at_stop, 5);
    EXPECT_EQ(visitor_pages_requested().size(), 1u);
    EXPECT_FALSE(control<QTimer>("时钟_倒计时")->isActive());
    EXPECT_TRUE(control<QPushButton>("按钮_自动发券")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(SlowReplies, StalledServiceTest,
                         ::testing::Values(SimFault::stalled_response, SimFault::trickling_body));

} // namespace
