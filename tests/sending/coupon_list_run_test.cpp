#include "sending/login_completion.h"
#include "sending/run_outside_window.h"
#include "tests/program_support/program_fixture.h"
#include "ui/desktop_notifier.h"
#include "ui/notice_channel.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

const std::string kCouponList = "/rest/coupon-toolkit/livecoupons";

// The desktop notices the seller would see, kept.
class RecordedNotices final : public NoticeChannel
{
  public:
    void show(const QString&, const QString& text) override { texts.push_back(text); }

    std::vector<QString> texts;
};

// A run whose coupon list goes missing or cannot be read, with the tray the seller sees outside
// the window. The login's loss and return are in the test's hands.
class CouponListRunTest : public ::testing::Test, public ProgramFixture
{
  protected:
    CouponListRunTest()
        : m_outside(std::in_place, window(), run(), session().session_state(), m_notices)
    {
        // Of uv1..uv4, uv2 and uv4 may be sent a coupon; a cycle comes every minute.
        add_visitors(4);
        set_frequency(QStringLiteral("1"));
    }
    ~CouponListRunTest() override { m_outside.reset(); }

    // The countdown's ticks until it has brought its cycle, as its timer would give them.
    void count_down_to_the_next_cycle()
    {
        int ticks = 0;
        do {
            run().countdown_tick();
        } while (run().state().countdown_elapsed != 0 && ++ticks < 1000);
        await_cycle_end();
    }

    void lose_login()
    {
        session().session_state().logged_in = 0;
        session().session_state().lost_token = session().session_state().session_token;
    }
    void log_in_again()
    {
        session().session_state().logged_in = 1;
        session().session_state().lost_token.reset();
        complete_login(run(), run_log());
        await_coupon_work();
    }

    // What the window and the tray show of a run that goes on, its countdown running.
    void expect_a_live_run()
    {
        EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
        EXPECT_FALSE(control<QPushButton>("按钮_自动发券")->isEnabled());
        EXPECT_TRUE(control<QPushButton>("按钮_暂停发券")->isEnabled());
        EXPECT_TRUE(control<QPushButton>("按钮_停止发券")->isEnabled());
        const RunDisplay shown = m_outside->display();
        EXPECT_EQ(shown.phase, TrayPhase::running);
        EXPECT_FALSE(shown.login_lost);
        EXPECT_GE(shown.seconds_to_next_cycle, 0) << "the tray shows the countdown";
    }

    // Waits until nothing of the run is under way: its cycle and the coupon refresh it asked for.
    void await_rest()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !run().busy(); }, 60000));
    }

    void add_visitor(const char* uv)
    {
        SimVisitor visitor;
        visitor.uv = uv;
        visitor.cstatus = 1;
        marketplace().shop().add_visitor(visitor);
    }

    RecordedNotices m_notices;
    std::optional<RunOutsideWindow> m_outside;
};

TEST_F(CouponListRunTest, ALoginRegainedWhileTheListFailsKeepsTheRunGoing)
{
    fill_coupon_table();
    click_and_await_cycle("按钮_自动发券");
    ASSERT_EQ(marketplace().shop().grants().size(), 2u);

    lose_login();
    count_down_to_the_next_cycle();
    EXPECT_TRUE(log_added().contains(QStringLiteral("登陆已失效，本次不发券")));

    // The seller logs in again while the marketplace answers the coupon list with an error page.
    marketplace().set_path_fault(kCouponList, SimFault::error_page);
    add_visitor("uv5");
    log_in_again();

    EXPECT_TRUE(messages().empty()) << "a list that could not be read is no shop without coupons";
    EXPECT_TRUE(log_added().contains(QStringLiteral(
        "正在刷新优惠券信息...\r\n>>2015年1月30日9时5分7秒：优惠券刷新失败！（服务器返回"
        "错误，状态码500）\r\n")));
    EXPECT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 2);
    expect_a_live_run();

    // The next cycle comes and sends with the coupon the table kept.
    marketplace().clear_requests();
    count_down_to_the_next_cycle();
    EXPECT_EQ(sends().size(), 1u);
    EXPECT_EQ(marketplace().shop().grants().size(), 3u);
    expect_a_live_run();
}

TEST_F(CouponListRunTest, ARunWithoutItsCouponListAsksAgainAtEachCountdown)
{
    fill_coupon_table();
    click_and_await_cycle("按钮_自动发券");
    ASSERT_EQ(marketplace().shop().grants().size(), 2u);

    // After a lost login the shop's list comes back empty: the seller is told once.
    lose_login();
    marketplace().set_canned_reply(kCouponList, R"({"coupons": [], "total": 0})");
    log_in_again();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("店铺没有可用优惠券为空，请先创建！"));
    EXPECT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 0);
    expect_a_live_run();

    // The list cannot be read now: each countdown asks for it, sends nothing and says so.
    marketplace().clear_canned_replies();
    marketplace().set_path_fault(kCouponList, SimFault::error_page);
    add_visitor("uv5");
    marketplace().clear_requests();
    for (int cycle = 0; cycle < 2; ++cycle) {
        const QString logged = log_added();
        count_down_to_the_next_cycle();
        EXPECT_TRUE(
            log_added()
                .mid(logged.size())
                .endsWith(QStringLiteral(
                    ">>2015年1月30日9时5分7秒：优惠券刷新失败！（服务器返回错误，状态码500）"
                    "\r\n>>2015年1月30日9时5分7秒：店铺没有可用优惠券，本次不发券\r\n")))
            << log_added().mid(logged.size()).toStdString();
        expect_a_live_run();
    }
    EXPECT_EQ(requests_to(kCouponList).size(), 2u);
    EXPECT_TRUE(visitor_pages_requested().empty());
    EXPECT_TRUE(sends().empty());
    EXPECT_EQ(messages().size(), 1u) << "no box while the seller may be away";

    // The list comes back: the run goes on by itself.
    marketplace().set_path_fault(kCouponList, SimFault::none);
    count_down_to_the_next_cycle();
    EXPECT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 2);
    EXPECT_EQ(sends().size(), 1u);
    EXPECT_EQ(marketplace().shop().grants().size(), 3u);
    expect_a_live_run();
}

TEST_F(CouponListRunTest, AStopWhileTheListIsAskedForEndsTheRun)
{
    fill_coupon_table();
    click_and_await_cycle("按钮_自动发券");
    run().coupons().set_coupons({});
    marketplace().set_latency(std::chrono::milliseconds(200));
    marketplace().clear_requests();
    click_when("按钮_停止发券", [this] { return !requests_to(kCouponList).empty(); });

    count_down_to_the_next_cycle();

    EXPECT_TRUE(sends().empty());
    EXPECT_TRUE(visitor_pages_requested().empty());
    EXPECT_FALSE(control<QTimer>("时钟_倒计时")->isActive());
    EXPECT_TRUE(control<QPushButton>("按钮_自动发券")->isEnabled());
    EXPECT_EQ(m_outside->display().phase, TrayPhase::stopped);
}

// A restart while the marketplace answers every service call with an error (a machine whose
// network comes up after the desktop): the run the program resumed by itself is on from the
// moment its kept login is found, tells in the log why it sends nothing, opens no box, asks for its
// coupon list at each due time and sends once the service is back.
TEST_F(CouponListRunTest, AResumedRunWhoseServiceFailsAtStartGoesOnAndSendsOnceItIsBack)
{
    // Each service call fails, or the coupon list comes back empty (the service half up), and the
    // first log tells which.
    const struct
    {
        const char* name;
        SimFault fault;
        const char* told;
    } cases[] = {
        {"error page", SimFault::error_page, "优惠券刷新失败！（服务器返回错误，状态码500）"},
        {"empty reply", SimFault::empty_body, "优惠券刷新失败！（服务器回复的内容无法识别）"},
        {"empty list", SimFault::none, "正在刷新优惠券信息...店铺没有可用优惠券为空，请先创建！"},
    };
    std::size_t granted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run().coupons().set_coupons({});
        marketplace().set_fault(c.fault);
        if (c.fault == SimFault::none)
            marketplace().set_canned_reply(kCouponList, R"({"coupons": [], "total": 0})");
        marketplace().clear_requests();
        const qsizetype logged = log_added().size();

        // What a start with a run to resume does once the kept login is captured: the login is
        // completed, and the run the seller left on goes on.
        run().await_resumption();
        complete_login(run(), run_log());
        run().resume_run();
        EXPECT_EQ(run().phase(), RunPhase::running) << "on from the moment its login is found";
        await_rest();
        expect_a_live_run();
        const QString first = log_added().mid(logged);
        EXPECT_TRUE(first.contains(QString::fromUtf8(c.told))) << first.toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("店铺没有可用优惠券，本次不发券")))
            << first.toStdString();

        // Each due time asks for the list again and says why nothing is sent.
        for (int due = 0; due < 2; ++due) {
            const std::size_t asked = requests_to(kCouponList).size();
            const qsizetype before = log_added().size();
            count_down_to_the_next_cycle();
            await_rest();
            EXPECT_GT(requests_to(kCouponList).size(), asked);
            EXPECT_TRUE(
                log_added().mid(before).contains(QStringLiteral("店铺没有可用优惠券，本次不发券")));
            expect_a_live_run();
        }
        EXPECT_TRUE(sends().empty());

        // The service is back: the next due time reads the list and sends to uv2 and uv4, then
        // counts down to the next cycle.
        marketplace().set_fault(SimFault::none);
        marketplace().clear_canned_replies();
        count_down_to_the_next_cycle();
        await_rest();
        EXPECT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 2);
        EXPECT_EQ(sends().size(), 2u);
        granted += 2;
        EXPECT_EQ(marketplace().shop().grants().size(), granted);
        expect_a_live_run();
        EXPECT_TRUE(messages().empty()) << messages().front().text.toStdString();

        // The seller's stop ends it, as any run; the next case resumes it anew with new visitors.
        click("按钮_停止发券");
        await_rest();
        add_visitor(c.name);
        add_visitor((std::string(c.name) + " again").c_str());
    }
}

// A run resumed while the network is down gets no reply for its coupon list at any due time: after
// three in a row the seller is told that the service cannot be reached, once, as a run whose
// visitor counts get no reply is.
TEST_F(CouponListRunTest, AResumedRunThatCannotReachTheServiceForItsListIsToldOfIt)
{
    run().coupons().set_coupons({});
    marketplace().set_fault(SimFault::truncated_body);
    run().await_resumption();
    complete_login(run(), run_log());
    run().resume_run();
    await_rest();
    const QString unreachable = DesktopNotifier::text_of(NoticeKind::service_unreachable);
    const auto told = [&] {
        return std::count(m_notices.texts.begin(), m_notices.texts.end(), unreachable);
    };
    // The resumed start was the first try without a reply; two due times more make three.
    EXPECT_EQ(told(), 0);
    count_down_to_the_next_cycle();
    await_rest();
    EXPECT_EQ(told(), 0);
    count_down_to_the_next_cycle();
    await_rest();
    EXPECT_EQ(told(), 1);
    count_down_to_the_next_cycle();
    await_rest();
    EXPECT_EQ(told(), 1) << "once an hour";
    expect_a_live_run();
    EXPECT_TRUE(sends().empty());
}

} // namespace
