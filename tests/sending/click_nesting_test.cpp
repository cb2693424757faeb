#include "coupons/coupon_refresher.h"
#include "coupons/create_coupon_window.h"
#include "tests/program_support/program_fixture.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// A click made again, or a neighbouring one, while the request of a first click is in flight.
struct NestingCase
{
    const char* name;
    // Makes the first click; the request it sends goes to `path`.
    std::function<void(ProgramFixture&)> first;
    // Serves twice: its first request is the signal to run `meanwhile`, and its total is compared
    // with `requests`.
    std::string path;
    // Runs while that request is in flight.
    std::function<void(ProgramFixture&)> meanwhile;
    // The requests to `path` in all.
    std::size_t requests;
    // The message boxes shown in all.
    std::size_t messages;
};

void click_in_create_window(ProgramFixture& program)
{
    // The window must already be open: the first action opens it through the main window, and the
    // repeated click finds the same one.
    auto* coupon_window = program.window().findChild<CreateCouponWindow*>();
    QTest::mouseClick(coupon_window->findChild<QPushButton*>(QStringLiteral("按钮_创建优惠券")),
                      Qt::LeftButton);
}

TEST(ClickNestingTest, NoHandlerRunsInsideItselfOrItsNeighbours)
{
    const NestingCase cases[] = {
        {"refresh, then refresh again and a refresh of the program's own",
         [](ProgramFixture& program) { program.click("按钮_优惠券_刷新"); },
         "/rest/coupon-toolkit/livecoupons",
         [](ProgramFixture& program) {
             EXPECT_FALSE(program.control<QPushButton>("按钮_优惠券_刷新")->isEnabled());
             program.click("按钮_优惠券_刷新");
             program.run().refresher().refresh();
         },
         // The program's refresh is merged into the running one as one more request.
         2, 0},
        {"create, then create again",
         [](ProgramFixture& program) {
             program.click("按钮_优惠券_创建");
             click_in_create_window(program);
         },
         "/rest/coupon-toolkit/add", click_in_create_window, 1, 1},
        {"cancel, then cancel again",
         [](ProgramFixture& program) {
             auto* coupons = program.control<QTreeWidget>("超级列表框_优惠券");
             coupons->setCurrentItem(coupons->topLevelItem(0));
             program.click("按钮_优惠券_删除");
         },
         "/rest/coupon-toolkit/cancellivecoupon",
         [](ProgramFixture& program) { program.click("按钮_优惠券_删除"); }, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture program;
        program.fill_coupon_table();
        program.marketplace().clear_requests();
        program.marketplace().set_latency(std::chrono::milliseconds(150));
        bool handled_meanwhile = false;
        program.when([&] { return !program.requests_to(c.path).empty(); },
                     [&] {
                         c.meanwhile(program);
                         handled_meanwhile = true;
                     });

        c.first(program);
        // The click returns at once; the table is refilled once the requests are through.
        EXPECT_TRUE(program.coupon_work_underway());
        program.await_coupon_work();

        EXPECT_TRUE(handled_meanwhile);
        EXPECT_EQ(program.requests_to(c.path).size(), c.requests);
        EXPECT_EQ(program.messages().size(), c.messages);
        EXPECT_EQ(program.control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(),
                  static_cast<int>(program.marketplace().shop().coupons().size()))
            << "the table holds each coupon once";
        EXPECT_TRUE(program.control<QPushButton>("按钮_优惠券_刷新")->isEnabled());
    }
}

TEST(ClickNestingTest, AutoSendDuringACouponRefreshStartsOnceTheTableIsFilled)
{
    // The coupon table is deliberately left unfilled, so sending can work only if it waits for the
    // refresh clicked below.
    ProgramFixture program;
    program.add_visitors(4);
    program.marketplace().set_latency(std::chrono::milliseconds(150));
    program.when([&] { return !program.requests_to("/rest/coupon-toolkit/livecoupons").empty(); },
                 [&] { program.click("按钮_自动发券"); });

    program.click("按钮_优惠券_刷新");
    // Of the four visitors uv2 and uv4 may be sent a coupon, hence two sends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.sends().size() == 2; }, 10000));
    // The second send is recorded before the cycle has finished, so its end is awaited separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program.run().state().cycle_running; }, 5000));

    EXPECT_TRUE(program.messages().empty()) << "no 请先创建优惠券！ while the table was refilled";
    EXPECT_EQ(program.control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(), 4);
    // The cycle is over but the run is not: it stays in its running phase.
    EXPECT_EQ(program.run().state().phase, RunPhase::running);
}

} // namespace
