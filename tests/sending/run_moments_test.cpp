#include "engine/pool_table.h"
#include "engine/thread_pool.h"
#include "history/storage/send_history.h"
#include "history/storage/send_record.h"
#include "tests/program_support/memory_history.h"
#include "tests/program_support/program_fixture.h"
#include "ui/run_log.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

enum class Control
{
    pause,
    resume, // the pause button while it reads 正在暂停 or 恢复发券
    stop,
    auto_send,
};

// When the control is clicked, each with a request of the cycle in flight at the marketplace.
enum class Moment
{
    count_request,  // the first visitor page, read for the count
    fetch,          // the page task of the pooled fetch
    sending,        // the second coupon sent
    pausing,        // a pause clicked during the fetch waits for the page in flight
    paused,         // a pause clicked while the second coupon was in flight holds the cycle
    unwinding,      // a stop has ended the cycle while its second coupon is still in flight
    pool_destroyed, // the fetch's pool is being destroyed while its page is in flight
};

enum class End
{
    completes, // the cycle goes on to its end: every visitor served once
    stopped,   // nothing more is asked of the marketplace but the send in flight
};

struct MomentCase
{
    Control control;
    Moment moment;
    // The run's phase once the click has been handled.
    RunPhase phase_after;
    End end;
};

void PrintTo(const MomentCase& test, std::ostream* out)
{
    static const char* const controls[] = {"pause", "resume", "stop", "auto_send"};
    static const char* const moments[] = {"count_request", "fetch",     "sending",       "pausing",
                                          "paused",        "unwinding", "pool_destroyed"};
    *out << controls[static_cast<int>(test.control)] << "@"
         << moments[static_cast<int>(test.moment)];
}

// Visitors uv1..uv8; those whose cstatus is 1 or 3 may get a coupon.
const std::vector<std::string> kServedVisitors = {"uv2", "uv4", "uv6", "uv8"};

class RunMomentsTest : public ::testing::TestWithParam<MomentCase>, public ProgramFixture
{
  protected:
    void SetUp() override
    {
        use_history(m_history);
        add_visitors(8);
        fill_coupon_table();
        marketplace().clear_requests();
        // Each request stays in flight long enough for a click to be handled during it.
        marketplace().set_latency(std::chrono::milliseconds(150));
    }

    std::size_t requests() { return marketplace().requests().size(); }
    RunPhase phase() { return run().state().phase; }
    QString progress() { return control<QLabel>("标签_发券进度")->text(); }
    int rows() { return control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(); }

    // Brings the run to `moment`, then runs `then` from the window thread.
    void reach(Moment moment, std::function<void()> then)
    {
        const auto pages = [this](std::size_t n) {
            return [this, n] { return visitor_pages_requested().size() >= n; };
        };
        const auto sent = [this](std::size_t n) {
            return [this, n] { return sends().size() >= n; };
        };
        switch (moment) {
        case Moment::count_request:
            when(pages(1), then);
            break;
        case Moment::fetch:
            when(pages(2), then);
            break;
        case Moment::sending:
            when(sent(2), then);
            break;
        case Moment::pausing:
            when(pages(2), [this, then] {
                // Handled inside the pause's wait for the page in flight.
                when([this] { return phase() == RunPhase::pausing; }, then);
                click("按钮_暂停发券");
            });
            break;
        case Moment::paused:
            when(sent(2), [this, then] {
                click("按钮_暂停发券");
                observe_hold(then);
            });
            break;
        case Moment::unwinding:
            when(sent(2), [this, then] {
                click("按钮_停止发券");
                then();
            });
            break;
        case Moment::pool_destroyed:
            when(pages(2), [this, then] {
                const int pool = run().state().current_pool;
                when([pool] { return pool_snapshot(pool).state == pool_destroying; }, then);
                // As the fetch's own end does: the destroy waits for the page in flight.
                pool_destroy(pool, 1, 10000);
            });
            break;
        }
    }

    // Once the work in flight at the pause has ended, nothing is asked of the marketplace and
    // nothing moves on the page while the run holds; then `then` runs.
    void observe_hold(std::function<void()> then)
    {
        when([this] { return phase() == RunPhase::paused; }, [this, then] { watch_hold(then); });
    }

    void watch_hold(std::function<void()> then)
    {
        const std::size_t asked = requests();
        const QString shown = progress();
        const int shown_rows = rows();
        QTimer::singleShot(400, &window(), [this, asked, shown, shown_rows, then] {
            EXPECT_EQ(requests(), asked) << "requests during the pause";
            EXPECT_EQ(progress(), shown);
            EXPECT_EQ(rows(), shown_rows);
            EXPECT_FALSE(control<QTimer>("时钟_倒计时")->isActive());
            EXPECT_EQ(control<QPushButton>("按钮_暂停发券")->text(), QStringLiteral("恢复发券 "));
            then();
        });
    }

    void perform(Control control)
    {
        switch (control) {
        case Control::pause:
        case Control::resume:
            click("按钮_暂停发券");
            break;
        case Control::stop:
            click("按钮_停止发券");
            break;
        case Control::auto_send:
            click("按钮_自动发券");
            break;
        }
    }

    void expect_controls(bool running)
    {
        EXPECT_EQ(control<QPushButton>("按钮_自动发券")->isEnabled(), !running);
        EXPECT_EQ(control<QPushButton>("按钮_暂停发券")->isEnabled(), running);
        EXPECT_EQ(control<QPushButton>("按钮_停止发券")->isEnabled(), running);
        EXPECT_EQ(control<QPushButton>("按钮_优惠券_刷新")->isEnabled(), !running);
        EXPECT_EQ(control<QPushButton>("按钮_优惠券_创建")->isEnabled(), !running);
    }

    // Every row of the visitor table has its outcome and is the last record of its visitor in
    // the history; the success counter agrees with the rows.
    void expect_rows_recorded()
    {
        auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
        int successes = 0;
        for (int row = 0; row < visitors->topLevelItemCount(); ++row) {
            SCOPED_TRACE(row);
            const QString uv = row_text(visitors, row, 1);
            const QString outcome = row_text(visitors, row, 2);
            EXPECT_FALSE(outcome.isEmpty());
            successes += outcome == outcome_caption(SendOutcome::succeeded);
            const auto recorded =
                std::find_if(m_history.rows.rbegin(), m_history.rows.rend(),
                             [&uv](const SendRecord& record) { return record.visitor_uv == uv; });
            ASSERT_NE(recorded, m_history.rows.rend());
            EXPECT_EQ(outcome_caption(recorded->outcome), outcome);
        }
        EXPECT_EQ(control<QLabel>("透明标签_成功数")->text(),
                  QStringLiteral("成功数：%1").arg(successes));
    }

    // The day's budget counts the successful sends the history holds.
    int budget_sent() { return m_history.successes_on(QDate(2015, 1, 30), QString()); }

    MemoryHistory m_history;
};

TEST_P(RunMomentsTest, TheControlMeansWhatItSays)
{
    const MomentCase test = GetParam();
    std::size_t requests_at_click = 0;
    std::size_t sends_at_click = 0;
    reach(test.moment, [&] {
        requests_at_click = requests();
        sends_at_click = sends().size();
        perform(test.control);
        EXPECT_EQ(phase(), test.phase_after);
        if (test.control == Control::resume) {
            EXPECT_FALSE(control<QTimer>("时钟_倒计时")->isActive())
                << "the countdown waits for the cycle's end";
        }
        if (test.control == Control::pause)
            observe_hold([this] { click("按钮_暂停发券"); });
    });

    click("按钮_自动发券");
    // A stop that ran inside the destroy of the test's own making is through once that returns.
    await_cycle_end();

    const QString log = log_added();
    std::vector<std::string> sent_to;
    for (const auto& send : sends())
        sent_to.push_back(send.substr(send.find('/') + 1));
    if (test.end == End::completes) {
        std::sort(sent_to.begin(), sent_to.end());
        EXPECT_EQ(sent_to, kServedVisitors) << "every visitor served once";
        EXPECT_EQ(rows(), 8);
        expect_rows_recorded();
        EXPECT_EQ(budget_sent(), 4);
        EXPECT_EQ(progress(), QStringLiteral("发券进度：100%"));
        expect_controls(true);
        EXPECT_EQ(phase(), RunPhase::running);
        EXPECT_EQ(control<QPushButton>("按钮_暂停发券")->text(), QStringLiteral("暂停发券 "));
        EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
        EXPECT_EQ(control<QLabel>("标签_倒计时")->text(),
                  QStringLiteral("自动发券倒计时：等待发券完成"));
        EXPECT_TRUE(log.endsWith(QStringLiteral("本次发券已完成！\r\n")));
    } else {
        EXPECT_EQ(requests(), requests_at_click) << "no request after the stop";
        EXPECT_EQ(sends().size(), sends_at_click);
        expect_rows_recorded();
        // Up to the visitor whose coupon was in flight, uv4, when the stop came in the sending.
        const bool sending = test.moment == Moment::sending || test.moment == Moment::paused;
        EXPECT_EQ(rows(), sending ? 4 : 0);
        EXPECT_EQ(m_history.rows.size(), static_cast<std::size_t>(rows()));
        EXPECT_EQ(budget_sent(), sending ? 2 : 0);
        expect_controls(false);
        EXPECT_EQ(phase(), RunPhase::idle);
        EXPECT_EQ(control<QPushButton>("按钮_暂停发券")->text(), QStringLiteral("暂停发券 "));
        EXPECT_FALSE(control<QTimer>("时钟_倒计时")->isActive());
        EXPECT_EQ(control<QLabel>("标签_倒计时")->text(), QStringLiteral("发券倒计时：停止"));
        EXPECT_EQ(progress(), QStringLiteral("发券进度：0%"));
        EXPECT_TRUE(run_log().line_closed());
        EXPECT_FALSE(log.contains(QStringLiteral("本次发券已完成！")));
    }
}

// Between them the rows make every move of the run's transition table: start, pause, the pause
// settling, resume from pausing and from paused, stop from running, pausing and paused.
INSTANTIATE_TEST_SUITE_P(
    ControlByMoment, RunMomentsTest,
    ::testing::Values(
        MomentCase{Control::pause, Moment::count_request, RunPhase::pausing, End::completes},
        MomentCase{Control::pause, Moment::fetch, RunPhase::pausing, End::completes},
        MomentCase{Control::pause, Moment::sending, RunPhase::pausing, End::completes},
        MomentCase{Control::resume, Moment::pausing, RunPhase::running, End::completes},
        MomentCase{Control::resume, Moment::paused, RunPhase::running, End::completes},
        MomentCase{Control::stop, Moment::count_request, RunPhase::idle, End::stopped},
        MomentCase{Control::stop, Moment::fetch, RunPhase::idle, End::stopped},
        MomentCase{Control::stop, Moment::sending, RunPhase::idle, End::stopped},
        MomentCase{Control::stop, Moment::pausing, RunPhase::idle, End::stopped},
        MomentCase{Control::stop, Moment::paused, RunPhase::idle, End::stopped},
        MomentCase{Control::stop, Moment::pool_destroyed, RunPhase::idle, End::stopped},
        MomentCase{Control::auto_send, Moment::unwinding, RunPhase::idle, End::completes}));

TEST(RunPauseAtTheEndTest, APauseDuringTheLastSendLeavesTheRunPausedWithTheCountdownHeld)
{
    ProgramFixture program;
    program.add_visitors(4);
    program.fill_coupon_table();
    program.marketplace().set_latency(std::chrono::milliseconds(150));
    // uv4, the last visitor, is the second one sent a coupon.
    program.click_when("按钮_暂停发券", [&] { return program.sends().size() >= 2; });

    program.click_and_await_cycle("按钮_自动发券");

    EXPECT_EQ(program.run().state().phase, RunPhase::paused);
    EXPECT_EQ(program.control<QPushButton>("按钮_暂停发券")->text(), QStringLiteral("恢复发券 "));
    EXPECT_FALSE(program.control<QTimer>("时钟_倒计时")->isActive());
    EXPECT_EQ(program.control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(), 4);
    EXPECT_EQ(program.control<QLabel>("标签_发券进度")->text(), QStringLiteral("发券进度：100%"));
}

} // namespace
