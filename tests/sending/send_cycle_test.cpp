/*
 * Runs the program's coupon-sending cycles against a simulated marketplace and compares what the
 * window, the log and the marketplace saw of them. A test stocks the shop and fills the coupon
 * table as its case needs, starts a cycle by the auto-send button or by start() with a fetch mode,
 * and reads the results once the cycle has ended. A cycle asks for the visitor total, fetches
 * pages of ten, sends to the eligible visitors and arms the countdown; the cases bend these steps
 * by a fault, a pause, a stop or an odd reply. Clearing the marketplace's requests before a start
 * keeps earlier traffic out of the expected lists.
 */
#include "sending/send_cycle.h"
#include "tests/program_support/program_fixture.h"
#include "ui/run_log.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class SendCycleTest : public ::testing::Test, public ProgramFixture
{
};

// Twenty-five visitors fill two pages of ten and a third of five, and cstatus runs 0, 1, 2, 3 over
// them in turn. Only 1 and 3 can be sent to, which gives the even numbers from uv2 to uv24, twelve
// in all.
TEST_F(SendCycleTest, PooledCycleSendsTheSelectedCouponToEveryEligibleVisitor)
{
    add_visitors(25);
    fill_coupon_table();
    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    ASSERT_EQ(coupons->topLevelItemCount(), 2);
    // The second coupon is picked because the first is what goes out when no row is selected, so a
    // cycle that ignored the selection would fail here.
    coupons->setCurrentItem(coupons->topLevelItem(1));
    const QString coupon_id = row_text(coupons, 1, 5);
    marketplace().clear_requests();

    click_and_await_cycle("按钮_自动发券");

    EXPECT_TRUE(messages().empty());
    auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
    ASSERT_EQ(visitors->topLevelItemCount(), 25);
    std::vector<std::string> expected_sends;
    int eligible = 0;
    for (int i = 1; i <= 25; ++i) {
        SCOPED_TRACE(i);
        const int row = i - 1;
        const int cstatus = (i - 1) % 4;
        EXPECT_EQ(row_text(visitors, row, 0), QString::number(i));
        EXPECT_EQ(row_text(visitors, row, 1), QStringLiteral("uv%1").arg(i));
        EXPECT_FALSE(row_text(visitors, row, 3).isEmpty());
        // The seconds stay within 10 to 59 and need no padding: visitor 25 shows 10:20:35.
        EXPECT_EQ(row_text(visitors, row, 4),
                  QStringLiteral("10:20:%1 2015-01-30").arg(10 + i % 50));
        const QString outcome = cstatus == 0   ? QStringLiteral("不可发券")
                                : cstatus == 2 ? QStringLiteral("已发券")
                                               : QStringLiteral("发券成功");
        EXPECT_EQ(row_text(visitors, row, 2), outcome);
        if (cstatus != 0 && cstatus != 2) {
            ++eligible;
            expected_sends.push_back(coupon_id.toStdString() + "/uv" + std::to_string(i));
        }
    }
    // Comparing whole vectors also fixes the order: sends follow the rows, and no visitor gets a
    // second one.
    EXPECT_EQ(sends(), expected_sends);
    EXPECT_EQ(run().cycle().counts().success_count, eligible);
    EXPECT_EQ(control<QLabel>("透明标签_成功数")->text(),
              QStringLiteral("成功数：%1").arg(eligible));
    EXPECT_EQ(control<QLabel>("透明标签_访客数")->text(), QStringLiteral("访客数：25"));
    EXPECT_EQ(control<QLabel>("标签_发券进度")->text(), QStringLiteral("发券进度：100%"));
    EXPECT_EQ(control<QProgressBar>("进度条1")->value(), 100);
    // Page 1 is asked for twice: the first request only yields the total, 25, from which three
    // pages follow, and the fetch then begins at page 1 again.
    EXPECT_EQ(
        visitor_pages_requested(),
        (std::vector<std::string>{"page=1&sid=0", "page=1&sid=0", "page=2&sid=0", "page=3&sid=0"}));
    EXPECT_EQ(log_added(),
              QStringLiteral(">>2015年1月30日9时5分7秒：正在刷新旺旺列表...本次刷新已完成！\r\n"
                             ">>2015年1月30日9时5分7秒：正在发送优惠券...本次发券已完成！\r\n"));

    // Re-armed for the next cycle, with the run controls in their running states.
    auto* countdown = control<QTimer>("时钟_倒计时");
    // The countdown runs on a one-second tick, so its interval is 1000 ms however far off the next
    // cycle is.
    EXPECT_TRUE(countdown->isActive());
    EXPECT_EQ(countdown->interval(), 1000);
    EXPECT_FALSE(control<QPushButton>("按钮_自动发券")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("按钮_暂停发券")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("按钮_停止发券")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("按钮_优惠券_刷新")->isEnabled());
    EXPECT_EQ(control<QLabel>("标签_倒计时")->text(),
              QStringLiteral("自动发券倒计时：等待发券完成"));
}

// One visitor as the marketplace's JSON writes it, for replies put together by hand. Status 1
// makes each of them eligible, so the number of sends equals the number of visitors a cycle
// fetched.
std::string visitor_object(int i)
{
    return "{\"uv\":\"short" + std::to_string(i) +
           "\",\"cstatus\":1,\"locationName\":\"杭州\",\"logTime\":\"10:00:00\",\"day\":\"2015-01-"
           "30\"}";
}

TEST_F(SendCycleTest, PageByPageFetchStopsAtAShortPage)
{
    // The count promises five pages, but the first page holds only seven visitors.
    std::string list;
    for (int i = 1; i <= 7; ++i)
        list += (i > 1 ? "," : "") + visitor_object(i);
    // The one canned reply serves the count and the page alike. A fetch that went on past page 1
    // would get the same seven visitors again and push rows and sends beyond 7.
    marketplace().set_canned_reply("/rest/uvinfo",
                                   "{\"data\":{\"list\":[" + list + "],\"cnt\":50}}");
    fill_coupon_table();
    marketplace().clear_requests();

    run().cycle().start(FetchMode::page_by_page);

    await_cycle_end();

    // The page count stays as the total gave it, 50 / 10 = 5; the short page ends the fetch
    // without correcting it.
    EXPECT_EQ(run().cycle().counts().page_count, 5);
    EXPECT_EQ(visitor_pages_requested(),
              (std::vector<std::string>{"page=1&sid=0", "page=1&sid=0"}));
    EXPECT_EQ(control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(), 7);
    EXPECT_EQ(sends().size(), 7u);
}

TEST_F(SendCycleTest, FailedCountSaysSoAndGoesOnToTheCountdown)
{
    add_visitors(3);
    fill_coupon_table();
    run().cycle().counts().page_count =
        4; // left from an earlier cycle; a failed count must not fetch by it
    // The fault is set once the coupons are in, so that it strikes the cycle's count request and
    // not the filling of the table.
    marketplace().set_fault(SimFault::empty_body);
    marketplace().clear_requests();

    run().cycle().start(FetchMode::pooled);

    await_cycle_end();

    // This single request is the count itself; had the stale 4 been used, page requests would
    // follow it.
    EXPECT_EQ(visitor_pages_requested(), (std::vector<std::string>{"page=1&sid=0"}));
    EXPECT_TRUE(sends().empty());
    EXPECT_EQ(control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(), 0);
    EXPECT_EQ(log_added(),
              QStringLiteral(
                  ">>2015年1月30日9时5分7秒：正在刷新旺旺列表...访客列表获取失败！（服务器回复的"
                  "内容无法识别）\r\n"));
    // A failed cycle still arms the countdown, so the run goes on to its next cycle without the
    // seller.
    auto* countdown = control<QTimer>("时钟_倒计时");
    EXPECT_TRUE(countdown->isActive());
    EXPECT_EQ(countdown->interval(), 1000);
}

TEST_F(SendCycleTest, TotalBeyondTheBoundIsLoggedAndBounded)
{
    // The total is too large for a 32-bit integer as well as beyond the limit, so the case covers
    // both reading such a number and cutting it down to 200 pages of ten, 2000 visitors.
    marketplace().set_canned_reply("/rest/uvinfo", "{\"data\":{\"list\":[" + visitor_object(1) +
                                                       "],\"cnt\":99999999999}}");
    fill_coupon_table();

    run().cycle().start(FetchMode::page_by_page);

    await_cycle_end();

    EXPECT_EQ(run().cycle().counts().page_count, 200);
    EXPECT_EQ(control<QLabel>("透明标签_访客数")->text(), QStringLiteral("访客数：2000"));
    // The list holds one visitor, so page 1 is already short and ends the fetch long before page
    // 200.
    EXPECT_EQ(sends().size(), 1u);
    EXPECT_EQ(log_added(),
              QStringLiteral(">>2015年1月30日9时5分7秒：正在刷新旺旺列表...访客数超过上限，只刷新前"
                             "2000位访客；本次刷新已完成！\r\n"
                             ">>2015年1月30日9时5分7秒：正在发送优惠券...本次发券已完成！\r\n"));
}

TEST_F(SendCycleTest, RefusesWithoutLoginOrCouponAndStopsTheCountdown)
{
    add_visitors(3);
    auto* countdown = control<QTimer>("时钟_倒计时");
    const struct
    {
        bool logged_in;
        bool coupons;
        const char* text;
        const char* title;
    } cases[] = {{false, true, "请先登陆淘宝账号！", "请登陆淘宝账号"},
                 {true, false, "请先创建优惠券！", "请创建优惠券"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        session().session_state().logged_in = c.logged_in ? 1 : 0;
        // Emptied first, as the coupons filled in for the first case would otherwise still be
        // there in the second, whose point is to have none.
        run().coupons().set_coupons({});
        if (c.coupons)
            fill_coupon_table();
        // Started by hand, so that the check below proves the refusal stops a running countdown
        // and did not merely find it idle.
        countdown->start(1000);
        marketplace().clear_requests();
        // Messages pile up over the cases, so each case counts from where the one before left off.
        const std::size_t shown = messages().size();

        click_and_await_cycle("按钮_自动发券");

        ASSERT_EQ(messages().size(), shown + 1);
        EXPECT_EQ(messages().back().text, QString::fromUtf8(c.text));
        EXPECT_EQ(messages().back().title, QString::fromUtf8(c.title));
        EXPECT_EQ(messages().back().icon, MessageIcon::Error);
        EXPECT_FALSE(countdown->isActive());
        EXPECT_TRUE(marketplace().requests().empty());
        EXPECT_TRUE(control<QPushButton>("按钮_自动发券")->isEnabled());
        EXPECT_FALSE(control<QPushButton>("按钮_停止发券")->isEnabled());
    }
}

TEST_F(SendCycleTest, ThreeVisitorsShowThirdsOfProgressAndNoVisitorsEndAtOnce)
{
    // The statuses are 0, 1 and 2, so uv2 alone can get a coupon.
    add_visitors(3);
    fill_coupon_table();
    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    coupons->clearSelection();
    run().cycle().start(FetchMode::page_by_page);
    await_cycle_end();
    // No row was selected: the first coupon went out.
    EXPECT_EQ(sends(), (std::vector<std::string>{row_text(coupons, 0, 5).toStdString() + "/uv2"}));
    EXPECT_EQ(control<QLabel>("标签_发券进度")->text(), QStringLiteral("发券进度：100%"));

    marketplace().shop().clear_visitors();
    // Without this the send to uv2 would still be among the sends checked below.
    marketplace().clear_requests();
    run().cycle().start(FetchMode::pooled);
    await_cycle_end();
    EXPECT_EQ(control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(), 0);
    // No visitors means no pages and nothing to take a percentage of; the cycle must still end and
    // show 100%.
    EXPECT_EQ(run().cycle().counts().page_count, 0);
    EXPECT_TRUE(sends().empty());
    EXPECT_EQ(control<QLabel>("标签_发券进度")->text(), QStringLiteral("发券进度：100%"));
}

TEST_F(SendCycleTest, PauseDuringTheFetchHoldsTheCycleAndResumeGoesOnAndRearmsTheCountdown)
{
    add_visitors(25);
    fill_coupon_table();
    // The delay keeps a page in flight long enough for the pause to arrive between its request and
    // its reply.
    marketplace().set_latency(std::chrono::milliseconds(300));
    auto* pause = control<QPushButton>("按钮_暂停发券");

    marketplace().clear_requests();
    // Paused once the first page is asked for: the count has come back and the fetch runs.
    click_when("按钮_暂停发券", [this] { return visitor_pages_requested().size() >= 2; });
    // Resumed once the page in flight has come back and the cycle holds.
    std::size_t pages_when_paused = 0;
    // This hook and the one above must be in place before the cycle is started below, as that call
    // does not return until the cycle is over. The same button pauses and resumes.
    when([this] { return run().state().phase == RunPhase::paused; },
         [&, this] {
             pages_when_paused = visitor_pages_requested().size();
             EXPECT_FALSE(control<QTimer>("时钟_倒计时")->isActive());
             click("按钮_暂停发券");
         });
    click_and_await_cycle("按钮_自动发券");

    EXPECT_EQ(pages_when_paused, 2u) << "no page asked for while paused";
    // The count and each of the three pages once: nothing lost, nothing fetched twice.
    EXPECT_EQ(visitor_pages_requested().size(), 4u);
    EXPECT_EQ(pause->text(), QStringLiteral("暂停发券 "));
    EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
    EXPECT_EQ(control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(), 25);
}

TEST_F(SendCycleTest, StopDuringTheFetchEndsTheCycleWithoutSending)
{
    add_visitors(25);
    fill_coupon_table();
    marketplace().set_latency(std::chrono::milliseconds(200));
    marketplace().clear_requests();

    // Scheduled before the start, since the next call waits for the cycle's end; the latency
    // stretches the fetch so that the click lands inside it.
    click_later("按钮_停止发券", 700);
    click_and_await_cycle("按钮_自动发券");

    EXPECT_TRUE(sends().empty());
    // A full fetch for 25 visitors takes four requests, the count and three pages, so fewer show
    // that the stop cut it short.
    EXPECT_LT(visitor_pages_requested().size(), 4u);
    EXPECT_EQ(control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(), 0);
    EXPECT_FALSE(control<QTimer>("时钟_倒计时")->isActive());
    EXPECT_TRUE(control<QPushButton>("按钮_自动发券")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("按钮_暂停发券")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("按钮_停止发券")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("按钮_优惠券_删除")->isEnabled());
    EXPECT_EQ(control<QPushButton>("按钮_停止发券")->text(), QStringLiteral("停止发券 "));
    EXPECT_EQ(control<QLabel>("标签_发券进度")->text(), QStringLiteral("发券进度：0%"));
    // The refresh entry was begun and never got its closing words. The stop must still end the
    // line, or the next entry would run on in it.
    EXPECT_TRUE(run_log().line_closed());
    EXPECT_EQ(log_added(), QStringLiteral(">>2015年1月30日9时5分7秒：正在刷新旺旺列表...\r\n"));
}

} // namespace
