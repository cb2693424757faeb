#include "engine/local_clock.h"
#include "engine/qt_window_events.h"
#include "history/storage/send_history.h"
#include "history/storage/send_record.h"
#include "sending/shop_run.h"
#include "tests/qt_support/qt_test_environment.h"
#include "tests/support/marketplace_session.h"

#include <QTest>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

class CountingHistory final : public SendHistory
{
  public:
    void record(const SendRecord& record) override
    {
        successes += record.outcome == SendOutcome::succeeded;
    }
    void flush() override {}
    int successes_on(QDate /*day*/, const QString& /*shop*/) override { return successes; }
    SettledSends settle_earlier_sends(
        const QString& /*shop*/,
        const std::function<bool(const QString&, const QString&)>& /*served*/) override
    {
        return {};
    }

    int successes = 0;
};

constexpr int kVisitors = 6;
constexpr int kCycleLimitMs = 60000;

// One shop beside others on the same window thread: its own marketplace (so that a fault or a
// latency meets this shop only), session, client, history and run.
struct Shop
{
    explicit Shop(WindowEvents& events, HttpTimeouts timeouts = kTestHttpTimeouts)
        : session(events, timeouts)
    {
        SimShop& shop = session.marketplace().shop();
        shop.add_coupon({"满百减十", 100, 10, "2015-01-30", "2015-02-06", 500, 0});
        for (int i = 1; i <= kVisitors; ++i) {
            SimVisitor visitor;
            visitor.uv = "uv" + std::to_string(i);
            visitor.cstatus = 1;
            visitor.location_name = "杭州";
            visitor.log_time = "10:20:30";
            visitor.day = "2015-01-30";
            shop.add_visitor(visitor);
        }
        run = std::make_unique<ShopRun>(session.client(), history, ShopScope{});
        run->refresher().refresh();
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return !run->refresher().refreshing(); }, kCycleLimitMs));
    }

    bool cycle_running() const { return run->cycle_underway(); }
    bool sent_to_everyone() const { return history.successes == kVisitors; }

    MarketplaceSession session;
    CountingHistory history;
    // Ends before the session, so that no cycle of it outlives the client it uses.
    std::unique_ptr<ShopRun> run;
};

// Several shops run side by side: a cycle waits for its own replies only, never for another
// shop's, whichever began first.
class SideBySideRunsTest : public ::testing::Test
{
  protected:
    SideBySideRunsTest()
    {
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7, 0}; });
    }
    ~SideBySideRunsTest() override { set_local_clock({}); }

    // Starts `first`, then `second` from the window's event loop as soon as `first` awaits a
    // reply of its marketplace.
    void start_second_while_first_awaits(Shop& first, Shop& second)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (!first.run->state().request_in_flight)
                return;
            poll.stop();
            second.run->auto_send();
        });
        poll.start(5);
        first.run->auto_send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !poll.isActive(); }, kCycleLimitMs));
    }

    ScopedSettingsDirectory m_settings;
    QtWindowEvents m_events;
};

TEST_F(SideBySideRunsTest, AStalledShopHoldsNoOtherShopsCycleOrCountdown)
{
    // The stalled service holds its exchange for half a minute before the client gives it up.
    constexpr HttpTimeouts kPatient{2000, 30};
    Shop stalled(m_events, kPatient);
    Shop running(m_events);
    stalled.session.marketplace().set_fault(SimFault::stalled_response);
    running.session.marketplace().set_latency(std::chrono::milliseconds(20));

    // The stalled shop's cycle begins while the running one awaits its count.
    start_second_while_first_awaits(running, stalled);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !running.cycle_running(); }, kCycleLimitMs));
    EXPECT_TRUE(running.sent_to_everyone());
    EXPECT_TRUE(running.run->countdown().armed());
    EXPECT_EQ(running.run->seconds_to_next_cycle(),
              static_cast<qint64>(running.run->state().frequency_minutes * 60));
    EXPECT_EQ(running.run->phase(), RunPhase::running);
    EXPECT_TRUE(stalled.cycle_running()) << "the stalled shop still awaits its count";
    EXPECT_TRUE(stalled.session.marketplace().shop().grants().empty());

    // Its countdown goes on by the seller's frequency while the other shop stays stalled.
    const qint64 left = running.run->seconds_to_next_cycle();
    running.run->countdown_tick();
    EXPECT_EQ(running.run->seconds_to_next_cycle(), left - 1);
    EXPECT_TRUE(stalled.cycle_running());
}

TEST_F(SideBySideRunsTest, ACycleStartedWhileAnotherAwaitsAReplyDoesNotHoldIt)
{
    Shop quick(m_events);
    Shop slow(m_events);
    quick.session.marketplace().set_latency(std::chrono::milliseconds(20));
    // Within the test client's stall limit of a second.
    slow.session.marketplace().set_latency(std::chrono::milliseconds(600));

    // The slow shop's cycle begins inside the quick one's wait for its count.
    start_second_while_first_awaits(quick, slow);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !quick.cycle_running(); }, kCycleLimitMs));
    EXPECT_TRUE(quick.sent_to_everyone());
    EXPECT_TRUE(slow.cycle_running()) << "the quicker cycle ended first";
    EXPECT_FALSE(slow.sent_to_everyone());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !slow.cycle_running(); }, kCycleLimitMs));
    EXPECT_TRUE(slow.sent_to_everyone());
    EXPECT_TRUE(quick.run->countdown().armed());
    EXPECT_TRUE(slow.run->countdown().armed());
}

} // namespace
