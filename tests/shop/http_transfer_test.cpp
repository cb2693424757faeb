#include "shop/http_transfer.h"
#include "tests/support/marketplace_session.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

HttpRequest service_request(MarketplaceSession& session, const std::string& path)
{
    HttpRequest request;
    request.url = session.marketplace().base_url() + path;
    request.headers = {{"cookie", session.cookie()}};
    return request;
}

TEST(HttpTransferTest, AbortEndsExchangesInFlightButNotLaterOnes)
{
    MarketplaceSession session;
    session.marketplace().shop().add_coupon({"券", 0, 5, "a", "b", 100, 301});
    // Without the abort each exchange would wait out the stall limit.
    set_http_timeouts({2000, 30, 60000});
    session.marketplace().set_fault(SimFault::stalled_response);
    const HttpRequest request = service_request(session, "/rest/coupon-toolkit/livecoupons");
    auto first = std::async(std::launch::async, [&] { return http_exchange(request); });
    auto second = std::async(std::launch::async, [&] { return http_exchange(request); });
    while (session.marketplace().requests().size() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const auto aborted_at = std::chrono::steady_clock::now();
    abort_http_exchanges();
    EXPECT_EQ(first.get(), "");
    EXPECT_EQ(second.get(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - aborted_at, std::chrono::seconds(10));

    session.marketplace().set_fault(SimFault::none);
    EXPECT_NE(http_exchange(request).find("301"), std::string::npos);
}

TEST(HttpTransferTest, OverallLimitEndsATricklingReply)
{
    MarketplaceSession session;
    session.marketplace().shop().add_coupon({"券", 0, 5, "a", "b", 100, 301});
    // A byte every 50 ms never counts as a stall, yet the reply takes far beyond the limit.
    set_http_timeouts({2000, 1, 800});
    session.marketplace().set_fault(SimFault::trickling_body);
    session.marketplace().set_trickle_interval(std::chrono::milliseconds(50));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(http_exchange(service_request(session, "/rest/coupon-toolkit/livecoupons")), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

} // namespace
