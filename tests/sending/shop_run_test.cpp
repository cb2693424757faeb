#include "engine/local_clock.h"
#include "engine/qt_window_events.h"
#include "history/storage/send_history.h"
#include "history/storage/send_record.h"
#include "sending/shop_run.h"
#include "tests/program_support/memory_history.h"
#include "tests/qt_support/qt_test_environment.h"
#include "tests/support/marketplace_session.h"
#include "ui/text_bridge.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A shop's run with no window at all: what the pages would show is in the run itself.
class ShopRunTest : public ::testing::Test
{
  protected:
    ShopRunTest()
    {
        // The fixed time falls on the visitors' own day and on the first day of both coupons.
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7, 0}; });
        SimShop& shop = m_session.marketplace().shop();
        shop.add_coupon({"满百减十", 100, 10, "2015-01-30", "2015-02-06", 500, 0});
        shop.add_coupon({"无门槛五元", 0, 5, "2015-01-30", "2015-02-06", 800, 0});
        // Six visitors make two rounds of the statuses, so uv2 and uv5, with status 1, are the
        // ones a coupon can go to.
        for (int i = 1; i <= 6; ++i) {
            SimVisitor visitor;
            visitor.uv = "uv" + std::to_string(i);
            visitor.cstatus = (i - 1) % 3; // 0, 1, 2 in turn
            visitor.location_name = "杭州";
            visitor.log_time = "10:20:30";
            visitor.day = "2015-01-30";
            shop.add_visitor(visitor);
        }
    }
    // The clock is set through a free function and not held by the fixture, so it is reset here;
    // the fixed time would otherwise outlast the test.
    ~ShopRunTest() override { set_local_clock({}); }

    // The coupon list refreshed, awaited until it holds the reply.
    static void refresh_and_await(ShopRun& run)
    {
        run.refresher().refresh();
        EXPECT_TRUE(QTest::qWaitFor([&run] { return !run.refresher().refreshing(); }, 60000));
    }
    // Auto-send, awaited until the cycle it began, if any, has ended.
    static void auto_send_and_await(ShopRun& run)
    {
        run.auto_send();
        EXPECT_TRUE(QTest::qWaitFor([&run] { return !run.cycle_underway(); }, 60000));
    }

    ScopedSettingsDirectory m_settings;
    // Declared before the session, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    QtWindowEvents m_events;
    MarketplaceSession m_session{m_events};
    MemoryHistory m_history;
};

TEST_F(ShopRunTest, ARunWithoutAPageSendsTheChosenCouponAndKeepsWhatAPageWouldShow)
{
    ShopRun run(m_session.client(), m_history, ShopScope{});
    refresh_and_await(run);
    ASSERT_EQ(run.coupons().coupons().size(), 2u);
    const QString chosen = to_qstring(run.coupons().coupons()[1].id);
    run.coupons().select(chosen);
    QSignalSpy rows_added(&run, &ShopRun::row_added);
    QSignalSpy phases(&run, &ShopRun::phase_changed);

    auto_send_and_await(run);

    EXPECT_EQ(run.phase(), RunPhase::running);
    EXPECT_GE(phases.count(), 1);
    EXPECT_TRUE(run.countdown().armed());
    EXPECT_EQ(rows_added.count(), 6);
    ASSERT_EQ(run.visitor_rows().size(), 6u);
    const SendOutcome expected[] = {SendOutcome::not_eligible, SendOutcome::succeeded,
                                    SendOutcome::already_sent};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const VisitorRow& row = run.visitor_rows()[i];
        EXPECT_EQ(row.number, static_cast<int>(i) + 1);
        EXPECT_EQ(row.uv, QStringLiteral("uv%1").arg(i + 1));
        EXPECT_EQ(row.outcome, expected[i % 3]);
        ASSERT_LT(i, m_history.rows.size());
        EXPECT_EQ(m_history.rows[i].outcome, expected[i % 3]);
        EXPECT_EQ(m_history.rows[i].coupon_id, chosen);
    }
    EXPECT_EQ(run.visitor_total(), 6);
    EXPECT_EQ(run.success_count(), 2);
    EXPECT_EQ(run.successes_today(), 2);
    EXPECT_EQ(run.progress().stage, ProgressStage::send);
    EXPECT_EQ(run.progress().percent, 100);
    for (const auto& grant : m_session.marketplace().shop().grants())
        EXPECT_EQ(QString::number(grant.coupon_id), chosen);

    run.stop();
    EXPECT_EQ(run.phase(), RunPhase::idle);
    EXPECT_FALSE(run.countdown().armed());
    EXPECT_EQ(run.countdown().shown(), CountdownShown::stopped);
}

TEST_F(ShopRunTest, TheChosenCouponStaysChosenWhileTheShopStillHasIt)
{
    ShopRun run(m_session.client(), m_history, ShopScope{});
    refresh_and_await(run);
    ASSERT_EQ(run.coupons().coupons().size(), 2u);
    const QString first = to_qstring(run.coupons().coupons()[0].id);
    run.coupons().select(first);

    refresh_and_await(run);
    EXPECT_EQ(run.coupons().selected_id(), first) << "a refresh keeps the choice";

    QSignalSpy selection(&run.coupons(), &CouponList::selection_changed);
    run.coupons().set_coupons({run.coupons().coupons()[1]});
    EXPECT_TRUE(run.coupons().selected_id().isEmpty()) << "a coupon gone is chosen no longer";
    EXPECT_EQ(run.coupons().selected(), nullptr);

    run.coupons().select_first_if_none();
    EXPECT_EQ(run.coupons().selected_id(), to_qstring(run.coupons().coupons()[0].id));
    EXPECT_EQ(selection.count(), 1);
}

TEST_F(ShopRunTest, ASellersStartWithoutLoginOrCouponsIsRefusedAndTheRunStaysIdle)
{
    ShopRun run(m_session.client(), m_history, ShopScope{});
    QSignalSpy refused(&run, &ShopRun::start_refused);

    // The session starts logged in and nothing was refreshed, so the empty coupon list is the sole
    // reason to refuse.
    auto_send_and_await(run);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused[0][0].value<StartRefusal>(), StartRefusal::no_coupons);

    // Now both conditions fail and the login is the one reported, so it takes precedence over the
    // coupons.
    m_session.session_state().logged_in = 0;
    auto_send_and_await(run);
    ASSERT_EQ(refused.count(), 2);
    EXPECT_EQ(refused[1][0].value<StartRefusal>(), StartRefusal::login_required);
    EXPECT_EQ(run.phase(), RunPhase::idle);
    EXPECT_TRUE(m_session.marketplace().shop().grants().empty());
}

} // namespace
