#include "sending/run_outside_window.h"
#include "tests/qt_support/find_control.h"
#include "tests/shops/three_shops_fixture.h"
#include "ui/message_box.h"
#include "ui/notice_channel.h"
#include "ui/run_resumption_settings.h"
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

// 全部开始 starts every shop it can; a shop it cannot start says why in the log under its name,
// opens no box (not even the shown shop's), is not marked to go on after a restart and stays
// stopped, while the others send.
TEST_F(ThreeShopsTest, StartAllMarksOnlyTheShopsItStartsAndLogsEachRefusalByName)
{
    std::vector<ShownMessage> boxes;
    set_message_handler([&boxes](const ShownMessage& box) {
        boxes.push_back(box);
        return MessageAnswer::Ok;
    });
    const struct
    {
        const char* name;
        int refused;
        int shown;
        bool logged_out;
        const char* why;
    } cases[] = {
        {"not logged in, another shop shown", 1, 0, true, "未登陆淘宝账号，未开始发券"},
        {"not logged in and shown", 0, 0, true, "未登陆淘宝账号，未开始发券"},
        {"no coupons, another shop shown", 2, 1, false, "店铺没有可用优惠券，未开始发券"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stop_all_and_settle();
        for (int index = 0; index < kShops; ++index)
            write_run_was_on(shop(index).run().scope(), false);
        HeldShop& refused = shop(c.refused);
        const int logged_in = refused.session().logged_in;
        const std::vector<CouponRecord> coupons = refused.run().coupons().coupons();
        if (c.logged_out)
            refused.session().logged_in = 0;
        else
            refused.run().coupons().set_coupons({});
        roster().select(c.shown);
        const qsizetype before = to_qstring(log().since(0)).size();

        roster().start_all();
        std::vector<int> started;
        for (int index = 0; index < kShops; ++index)
            if (index != c.refused)
                started.push_back(index);
        ASSERT_TRUE(wait_until([&] {
            for (int index : started)
                if (shop(index).run().phase() != RunPhase::running ||
                    !shop(index).run().run_mark_written())
                    return false;
            return true;
        }));

        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        EXPECT_EQ(refused.run().phase(), RunPhase::idle);
        EXPECT_FALSE(read_run_was_on(refused.run().scope()));
        for (int index : started)
            EXPECT_TRUE(read_run_was_on(shop(index).run().scope())) << index;
        const QString added = to_qstring(log().since(0)).mid(before);
        const QString told = QStringLiteral("【%1】>>").arg(refused.entry().name);
        const qsizetype line = added.indexOf(told);
        ASSERT_GE(line, 0) << added.toStdString();
        const QString refusal = added.mid(line, added.indexOf(QStringLiteral("\r\n"), line) - line);
        EXPECT_TRUE(refusal.endsWith(QString::fromUtf8(c.why))) << refusal.toStdString();

        refused.session().logged_in = logged_in;
        refused.run().coupons().set_coupons(coupons);
    }
    set_message_handler([](const ShownMessage&) { return MessageAnswer::Ok; });
}

} // namespace
