#include "sending/run_outside_window.h"
#include "tests/qt_support/find_control.h"
#include "tests/shops/three_shops_fixture.h"
#include "ui/notice_channel.h"
#include "ui/text_bridge.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class ThreeShopsTest : public ::testing::Test, public ThreeShopsFixture
{
  protected:
    // Waits until every shop in `shops` has done `cycles` cycles since the test began.
    bool cycles_reach(std::initializer_list<int> shops, int cycles)
    {
        return wait_until([&] {
            for (int index : shops)
                if (cycles_done(index) < cycles)
                    return false;
            return true;
        });
    }
    QString log_text() { return to_qstring(log().since(0)); }
};

TEST_F(ThreeShopsTest, EachShopRunsAndCountsItsOwnVisitors)
{
    roster().start_all();
    ASSERT_TRUE(cycles_reach({0, 1, 2}, 1));

    for (int index = 0; index < kShops; ++index) {
        SCOPED_TRACE(index);
        ShopRun& run = shop(index).run();
        const int visitors = index + 2;
        EXPECT_EQ(grants(index), static_cast<std::size_t>(visitors));
        EXPECT_EQ(run.visitor_total(), visitors);
        EXPECT_EQ(run.success_count(), visitors);
        ASSERT_EQ(run.visitor_rows().size(), static_cast<std::size_t>(visitors));
        for (const VisitorRow& row : run.visitor_rows())
            EXPECT_TRUE(row.uv.startsWith(QStringLiteral("shop%1-").arg(index + 1)))
                << row.uv.toStdString();
        EXPECT_NE(run.phase(), RunPhase::idle);
    }
    // The page shows the selected shop only; selecting another shows its rows at once.
    auto* visitors = ::control<QTreeWidget>(window(), "超级列表框_旺旺信息");
    EXPECT_EQ(visitors->topLevelItemCount(), 2);
    roster().select(2);
    EXPECT_EQ(visitors->topLevelItemCount(), 4);
    EXPECT_EQ(::control<QLabel>(window(), "透明标签_访客数")->text(), QStringLiteral("访客数：4"));
    // Every line of the log names its shop.
    for (int index = 0; index < kShops; ++index)
        EXPECT_TRUE(log_text().contains(QStringLiteral("【店铺%1】>>").arg(index + 1)));
    EXPECT_FALSE(log_text().contains(QStringLiteral("\r\n>>")));

    // Each shop's sends of the day are its own, and stay its own once its login is lost.
    for (int index = 0; index < kShops; ++index)
        EXPECT_EQ(shop(index).run().successes_today(), index + 2);
    shop(0).session().logged_in = 0;
    shop(0).session().account.reset();
    EXPECT_EQ(shop(0).run().successes_today(), 2);
}

TEST_F(ThreeShopsTest, StoppingOrPausingOneShopLeavesTheOthersRunning)
{
    roster().start_all();
    ASSERT_TRUE(cycles_reach({0, 1, 2}, 1));
    shop(1).run().stop();
    shop(2).run().pause_or_resume();
    const int stopped_cycles = cycles_done(1);
    const int paused_cycles = cycles_done(2);

    ASSERT_TRUE(cycles_reach({0}, 4));
    EXPECT_EQ(shop(0).run().phase(), RunPhase::running);
    EXPECT_EQ(shop(1).run().phase(), RunPhase::idle);
    EXPECT_EQ(shop(2).run().phase(), RunPhase::paused);
    EXPECT_EQ(cycles_done(1), stopped_cycles);
    EXPECT_EQ(cycles_done(2), paused_cycles);

    shop(2).run().pause_or_resume();
    EXPECT_TRUE(cycles_reach({2}, paused_cycles + 1)) << "resumed, the shop goes on";
}

TEST_F(ThreeShopsTest, OneShopsStalledServiceHoldsNoOtherShopsSchedule)
{
    marketplace().set_fault(account(1), SimFault::stalled_response);
    roster().start_all();
    // The second shop's count hangs on a reply that never comes, while the others go round their
    // countdowns and send again and again.
    ASSERT_TRUE(cycles_reach({0, 2}, 3));
    EXPECT_TRUE(shop(1).run().state().cycle_running);
    EXPECT_EQ(cycles_done(1), 0);
    EXPECT_EQ(grants(1), 0u);
}

TEST_F(ThreeShopsTest, ALostLoginIsToldForItsShopOnlyAndTheOthersKeepSending)
{
    struct Notices final : NoticeChannel
    {
        void show(const QString&, const QString& text) override { texts << text; }
        QStringList texts;
    } notices;
    RunOutsideWindow outside(window(), notices);
    for (int index = 0; index < kShops; ++index)
        outside.add_shop(shop(index).run(), shop(index).session(), shop(index).entry().name);

    marketplace().apply_session_event(SimSessionEvent::end, account(1));
    roster().start_all();
    ASSERT_TRUE(cycles_reach({0, 2}, 2));
    EXPECT_EQ(grants(1), 0u);
    EXPECT_TRUE(log_text().contains(QStringLiteral("【店铺2】访客列表获取失败！")) ||
                log_text().contains(QStringLiteral("【店铺2】>>")));

    // What the keeper does on a login it cannot renew: the seller is told of that shop alone.
    shop(1).session().lost_token = shop(1).session().session_token;
    shop(1).session().logged_in = 0;
    outside.login_lost(shop(1).run());
    ASSERT_EQ(notices.texts.size(), 1);
    EXPECT_TRUE(notices.texts[0].startsWith(QStringLiteral("【店铺2】淘宝登陆已失效")));
    EXPECT_TRUE(outside.tray().shown_run().login_lost);
    const QString tip = outside.tray().tool_tip();
    EXPECT_TRUE(tip.contains(QStringLiteral("店铺2：登陆已失效"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("店铺1：自动发券中"))) << tip.toStdString();
    EXPECT_TRUE(cycles_reach({0, 2}, 3)) << "the other shops keep sending";
}

} // namespace
