// The coupon work of several shops side by side: a refresh (clicked, after a login, or asked for by
// a cycle), a creation and a cancellation each wait for their own shop's reply only, and a shop
// stopped, ended or removed while its refresh or creation is in flight ends it cleanly.

#include "coupons/coupon_buttons.h"
#include "coupons/coupon_list.h"
#include "coupons/coupon_refresher.h"
#include "coupons/create_coupon_window.h"
#include "sending/login_completion.h"
#include "tests/program_support/run_when.h"
#include "tests/shops/three_shops_fixture.h"
#include "ui/message_box.h"
#include "ui/text_bridge.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string kCouponList = "/rest/coupon-toolkit/livecoupons";
const QString kCycleDone = QStringLiteral("本次发券已完成！");

std::size_t requests_to(SimulatedMarketplace& marketplace, const std::string& path)
{
    std::size_t count = 0;
    for (const auto& request : marketplace.requests())
        count += request.path == path;
    return count;
}

// The three shops, with the boxes the seller is shown recorded.
class CouponWorkProgram : public ThreeShopsFixture
{
  public:
    CouponWorkProgram()
    {
        set_message_handler([this](const ShownMessage& message) {
            told.push_back(message.text);
            return MessageAnswer::Ok;
        });
    }

    const CouponChanges& changes(int index) { return shop(index).coupon_buttons().changes(); }
    CouponRefresher& refresher(int index) { return shop(index).run().refresher(); }
    std::size_t listed(int index) { return shop(index).run().coupons().coupons().size(); }
    bool coupon_work_underway(int index)
    {
        return refresher(index).refreshing() || changes(index).creating() ||
               changes(index).cancelling();
    }
    // Runs `action` once, as soon as the shop at `index` has ended its next cycle that sent.
    void after_next_cycle(int index, std::function<void()> action)
    {
        auto* once = new QObject(&shop(index).run());
        QObject::connect(&shop(index).run(), &ShopRun::logged, once,
                         [once, action = std::move(action)](const RunLogEntry& entry) {
                             if (entry.text != kCycleDone)
                                 return;
                             action();
                             once->deleteLater();
                         });
    }
    // Clicks 创建优惠券 in the coupon window of the shop at `index`, which opens it.
    void create_coupon(int index)
    {
        shop(index).coupon_buttons().open_create_window();
        auto* coupon_window = window().findChild<CreateCouponWindow*>();
        ASSERT_NE(coupon_window, nullptr);
        QTest::mouseClick(coupon_window->findChild<QPushButton*>(QStringLiteral("按钮_创建优惠券")),
                          Qt::LeftButton);
    }

    // Runs `action` on the window thread as soon as `reached` holds.
    void when(std::function<bool()> reached, std::function<void()> action)
    {
        run_when(window(), std::move(reached), std::move(action));
    }

    std::vector<QString> told;
};

// What the second shop does, the path of the first request it awaits, and when it is done.
struct OtherShopsWork
{
    const char* name;
    std::function<void(CouponWorkProgram&)> start;
    std::string path;
    std::function<bool(CouponWorkProgram&)> done;
};

TEST(CouponWorkTest, AShopsStalledRefreshHoldsNoOtherShopsCouponWork)
{
    const OtherShopsWork cases[] = {
        {"a refresh clicked",
         [](CouponWorkProgram& program) { program.shop(1).coupon_buttons().refresh_clicked(); },
         kCouponList, [](CouponWorkProgram& program) { return program.listed(1) == 2; }},
        {"the refresh of a login",
         [](CouponWorkProgram& program) {
             complete_login(program.shop(1).run(), program.shop(1).log());
         },
         kCouponList, [](CouponWorkProgram& program) { return program.listed(1) == 2; }},
        {"the refresh that a cycle without its list asks for",
         [](CouponWorkProgram& program) {
             program.after_next_cycle(
                 1, [&program] { program.shop(1).run().coupons().set_coupons({}); });
             program.shop(1).run().auto_send();
         },
         kCouponList,
         [](CouponWorkProgram& program) {
             return program.cycles_done(1) == 2 && program.listed(1) == 2;
         }},
        {"a creation", [](CouponWorkProgram& program) { program.create_coupon(1); },
         "/rest/coupon-toolkit/add",
         [](CouponWorkProgram& program) {
             return program.told == std::vector<QString>{QStringLiteral("创建优惠券成功")} &&
                    program.listed(1) == 3;
         }},
        {"a cancellation",
         [](CouponWorkProgram& program) {
             CouponList& coupons = program.shop(1).run().coupons();
             coupons.select(to_qstring(coupons.coupons().front().id));
             program.shop(1).coupon_buttons().delete_selected_coupon();
         },
         "/rest/coupon-toolkit/cancellivecoupon",
         [](CouponWorkProgram& program) {
             return program.told.size() == 1 && program.listed(1) == 1 &&
                    program.marketplace().shop(ThreeShopsFixture::account(1)).coupons().size() == 1;
         }},
    };
    for (const OtherShopsWork& c : cases) {
        SCOPED_TRACE(c.name);
        CouponWorkProgram program;
        program.marketplace()
            .shop(ThreeShopsFixture::account(1))
            .add_coupon({"第二张券", 0, 10, "2000-01-01", "2099-12-31"});
        // The first shop's refresh begins while the second shop awaits its reply, and stalls.
        program.marketplace().set_latency(ThreeShopsFixture::account(1),
                                          std::chrono::milliseconds(300));
        program.marketplace().set_fault(ThreeShopsFixture::account(0), SimFault::stalled_response);
        program.marketplace().clear_requests();
        bool stalled_begun = false;
        program.when([&] { return requests_to(program.marketplace(), c.path) >= 1; },
                     [&] {
                         program.shop(0).coupon_buttons().refresh_clicked();
                         stalled_begun = true;
                     });

        c.start(program);
        ASSERT_TRUE(program.wait_until([&] {
            return stalled_begun && c.done(program) && !program.coupon_work_underway(1);
        })) << "the second shop's work waited for the first shop's reply";

        EXPECT_TRUE(program.refresher(0).refreshing()) << "the stalled reply is still awaited";
        EXPECT_EQ(program.listed(0), 1u) << "the stalled shop's list is kept meanwhile";
        EXPECT_EQ(program.listed(2), 1u) << "the third shop was left alone";
        // An open coupon window keeps its shop from resting.
        program.shop(1).coupon_buttons().close_window();

        // The stalled refresh ends with its shop's stop, keeping the list it held.
        program.shop(0).run().stop();
        EXPECT_TRUE(program.wait_until([&program] { return program.shop(0).at_rest(); }));
        EXPECT_EQ(program.listed(0), 1u);
    }
}

// How a shop whose coupon work is in flight is made to end it.
struct EndOfShop
{
    const char* name;
    // Stops, ends or removes the shop at index 1.
    std::function<void(CouponWorkProgram&)> act;
    bool removed;
};

const EndOfShop kEnds[] = {
    {"a stop", [](CouponWorkProgram& program) { program.shop(1).run().stop(); }, false},
    {"the program's ending",
     [](CouponWorkProgram& program) { program.shop(1).run().stop_for_ending(); }, false},
    {"the shop's removal", [](CouponWorkProgram& program) { program.roster().remove(1); }, true},
};

// A cycle of the second shop finds its list gone and asks for it; the marketplace stalls the
// reply. Whatever ends the shop's run meanwhile ends the refresh at once, no cycle follows it, and
// a removed shop goes; the other shops go on sending.
TEST(CouponWorkTest, AShopEndedWhileItsCycleAwaitsItsListStartsNothingMore)
{
    for (const EndOfShop& end : kEnds) {
        SCOPED_TRACE(end.name);
        CouponWorkProgram program;
        SimulatedMarketplace& marketplace = program.marketplace();
        program.after_next_cycle(1, [&program, &marketplace] {
            program.shop(1).run().coupons().set_coupons({});
            marketplace.set_fault(ThreeShopsFixture::account(1), SimFault::stalled_response);
            marketplace.clear_requests();
        });
        for (int index = 0; index < ThreeShopsFixture::kShops; ++index)
            program.shop(index).run().auto_send();
        ASSERT_TRUE(program.wait_until([&] {
            return program.refresher(1).refreshing() && requests_to(marketplace, kCouponList) == 1;
        }));
        EXPECT_FALSE(program.shop(1).at_rest());
        const QPointer<HeldShop> held(&program.shop(1));
        const int others_done = program.cycles_done(0);

        end.act(program);
        if (end.removed) {
            EXPECT_TRUE(program.wait_until([&held] { return held.isNull(); }))
                << "the removed shop stayed";
            EXPECT_EQ(program.roster().count(), 2);
        } else {
            EXPECT_TRUE(program.wait_until([&] { return program.shop(1).at_rest(); }));
        }
        // The others go on: once the first shop has sent again, the second has started nothing.
        EXPECT_TRUE(program.wait_until([&] { return program.cycles_done(0) > others_done; }));
        if (!end.removed) {
            EXPECT_EQ(program.shop(1).run().phase(), RunPhase::idle);
            EXPECT_FALSE(program.shop(1).run().cycle_underway());
            EXPECT_TRUE(program.shop(1).run().coupons().empty());
            EXPECT_EQ(program.cycles_done(1), 1);
        }
        EXPECT_EQ(requests_to(marketplace, kCouponList), 1u) << "nothing asked for the list again";
        EXPECT_TRUE(program.told.empty());
    }
}

// A creation changes the shop whatever happens to the window's shop meanwhile: a shop removed
// while its creation awaits the reply stays until the reply is told, then goes.
TEST(CouponWorkTest, AShopRemovedWhileItsCreationIsInFlightGoesOnceTheReplyIsTold)
{
    CouponWorkProgram program;
    SimulatedMarketplace& marketplace = program.marketplace();
    marketplace.set_latency(ThreeShopsFixture::account(1), std::chrono::milliseconds(300));
    marketplace.clear_requests();
    program.create_coupon(1);
    ASSERT_TRUE(program.wait_until(
        [&marketplace] { return requests_to(marketplace, "/rest/coupon-toolkit/add") == 1; }));
    const QPointer<HeldShop> held(&program.shop(1));
    std::vector<QString> told_when_it_went;
    QObject::connect(held.data(), &QObject::destroyed,
                     [&program, &told_when_it_went] { told_when_it_went = program.told; });

    program.roster().remove(1);
    ASSERT_TRUE(program.wait_until([&held] { return held.isNull(); })) << "the shop stayed";

    ASSERT_EQ(told_when_it_went.size(), 1u) << "the reply was told before the shop went";
    EXPECT_EQ(told_when_it_went[0], QStringLiteral("创建优惠券成功"));
    EXPECT_EQ(marketplace.shop(ThreeShopsFixture::account(1)).coupons().size(), 2u);
    EXPECT_EQ(program.window().findChild<CreateCouponWindow*>(), nullptr);
}

} // namespace
