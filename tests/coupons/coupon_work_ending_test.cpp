// Coupon work whose owner goes while its request is in flight: a refresh's read ends at once, a
// creation's or a cancellation's change is waited out, and nothing is told afterwards.

#include "coupons/coupon_changes.h"
#include "coupons/coupon_list.h"
#include "coupons/coupon_refresher.h"
#include "engine/qt_window_events.h"
#include "tests/support/marketplace_session.h"
#include "ui/message_box.h"

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Far beyond the test: only an abort ends a stalled read within it.
constexpr HttpTimeouts kPatientTimeouts{2000, 600, 600000};

struct GoingCase
{
    const char* name;
    // The marketplace's answer to the shop: stalled, or slow.
    SimFault fault;
    std::chrono::milliseconds latency;
    // Starts the work, whose request goes to `path`.
    std::function<void(CouponRefresher&, CouponChanges&, bool& told)> start;
    std::string path;
};

TEST(CouponWorkEndingTest, WorkWhoseOwnerGoesIsNeverTold)
{
    const GoingCase cases[] = {
        {"a stalled refresh", SimFault::stalled_response, std::chrono::milliseconds(0),
         [](CouponRefresher& refresher, CouponChanges&, bool& told) {
             refresher.refresh([&told](CouponRefresh) { told = true; });
         },
         "/rest/coupon-toolkit/livecoupons"},
        {"a slow creation", SimFault::none, std::chrono::milliseconds(300),
         [](CouponRefresher&, CouponChanges& changes, bool&) {
             changes.create({"券", "0", "5", "1000", "7"});
         },
         "/rest/coupon-toolkit/add"},
        {"a slow cancellation", SimFault::none, std::chrono::milliseconds(300),
         [](CouponRefresher&, CouponChanges& changes, bool&) { changes.cancel("301"); },
         "/rest/coupon-toolkit/cancellivecoupon"},
    };
    for (const GoingCase& c : cases) {
        SCOPED_TRACE(c.name);
        QtWindowEvents events;
        MarketplaceSession session(events, kPatientTimeouts);
        session.marketplace().shop().add_coupon(
            {"满百减十", 100, 10, "2015-01-30", "2015-02-06", 500, 301});
        bool told = false;
        set_message_handler([&told](const ShownMessage&) {
            told = true;
            return MessageAnswer::Ok;
        });
        auto coupons = std::make_unique<CouponList>();
        auto refresher = std::make_unique<CouponRefresher>(*coupons, session.client());
        auto changes = std::make_unique<CouponChanges>(*refresher, session.client());
        session.marketplace().set_fault(c.fault);
        session.marketplace().set_latency(c.latency);

        c.start(*refresher, *changes, told);
        ASSERT_TRUE(session.marketplace().wait_for_requests(1, std::chrono::seconds(30)));
        ASSERT_EQ(session.marketplace().requests().front().path, c.path);
        // A stalled read would hold this for the whole patience above.
        changes.reset();
        refresher.reset();
        coupons.reset();

        // What was posted for the work's end finds nobody to tell.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(told);
        EXPECT_EQ(session.marketplace().requests().size(), 1u) << "no refresh followed";
        set_message_handler({});
    }
}

} // namespace
