#include "shop/local_literal.h"
#include "shop/shop_client.h"
#include "shop/visitor_list.h"
#include "tests/support/marketplace_session.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace std::string_literals;

namespace {

struct FaultCase
{
    const char* label;
    SimFault fault;
    int latency_ms;
    // Slow faults try one operation of each thread instead of all six: every operation goes
    // through the same exchange.
    bool all_operations;
};

void PrintTo(const FaultCase& test, std::ostream* out)
{
    *out << test.label;
}

class ShopFaultsTest : public ::testing::TestWithParam<FaultCase>
{
  protected:
    void SetUp() override
    {
        SimShop& shop = m_session.marketplace().shop();
        shop.add_coupon({"券", 0, 5, "a", "b", 100, 301});
        for (int i = 0; i < 12; ++i)
            shop.add_visitor({"uv" + std::to_string(i), 1, 0, "", "", "", 1, "", "", {}});
    }

    MarketplaceSession m_session;
};

// Operations give their empty results, whatever goes wrong on the way.
void expect_empty_results(const ShopClient& shop, bool all_operations)
{
    EXPECT_EQ(shop.send_coupon("301", "uv1"), "");
    std::vector<VisitorRecord> visitors;
    EXPECT_EQ(shop.fetch_visitor_page(1, nullptr, nullptr, &visitors), 0);
    EXPECT_TRUE(visitors.empty());
    if (!all_operations)
        return;
    std::vector<CouponRecord> coupons;
    std::string response = "stale";
    shop.fetch_coupons(coupons, nullptr, &response);
    EXPECT_TRUE(coupons.empty());
    EXPECT_EQ(shop.cancel_coupon("301"), "");
    EXPECT_EQ(shop.add_coupon("a", "0", "3", "10", "1"), "");
    std::string page_count = "4";
    EXPECT_EQ(shop.fetch_visitor_count(&page_count), 0);
    EXPECT_EQ(page_count, "4");
}

TEST_P(ShopFaultsTest, OperationsComeBackEmpty)
{
    m_session.marketplace().set_fault(GetParam().fault);
    m_session.marketplace().set_latency(std::chrono::milliseconds(GetParam().latency_ms));
    expect_empty_results(m_session.client(), GetParam().all_operations);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ShopFaultsTest,
    ::testing::Values(FaultCase{"stalled_response", SimFault::stalled_response, 0, false},
                      FaultCase{"truncated_body", SimFault::truncated_body, 0, true},
                      FaultCase{"empty_body", SimFault::empty_body, 0, true},
                      FaultCase{"error_page", SimFault::error_page, 0, true},
                      FaultCase{"huge_body", SimFault::huge_body, 0, false},
                      // Silence before the headers counts as a stall as well.
                      FaultCase{"latency_beyond_the_stall_limit", SimFault::none, 2500, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ShopFaultsRefusedTest, ClosedPortGivesEmptyResults)
{
    MarketplaceSession session;
    session.marketplace().stop();
    expect_empty_results(session.client(), true);
}

TEST(ShopFaultsRefusedTest, ShortLatencyStillAnswers)
{
    MarketplaceSession session;
    session.marketplace().shop().add_coupon({"券", 0, 5, "a", "b", 100, 301});
    session.marketplace().set_latency(std::chrono::milliseconds(200));
    std::vector<CouponRecord> coupons;
    session.client().fetch_coupons(coupons);
    ASSERT_EQ(coupons.size(), 1u);
    EXPECT_EQ(coupons[0].id, "301");
}

TEST(ShopFaultsRefusedTest, TricklingBodyArrivesWhole)
{
    MarketplaceSession session;
    session.marketplace().set_canned_reply("/rest/coupon-toolkit/sendlive",
                                           "{\"message\":\"发放成功\"}");
    session.marketplace().set_fault(SimFault::trickling_body);
    session.marketplace().set_trickle_interval(std::chrono::milliseconds(5));
    EXPECT_EQ(session.client().send_coupon("1", "a"), local_literal("发放成功"));
}

TEST(ShopFaultsRefusedTest, ZeroByteEndsTheResponse)
{
    MarketplaceSession session;
    session.marketplace().set_canned_reply("/rest/coupon-toolkit/sendlive",
                                           "{\"message\":\"ok\"}\0tail"s);
    std::string response;
    EXPECT_EQ(session.client().send_coupon("1", "a", nullptr, &response), "ok");
    EXPECT_EQ(response, "{\"message\":\"ok\"}");

    // Cut inside the list, the reply loses the list's closing bracket.
    session.marketplace().set_canned_reply(
        "/rest/uvinfo", "{\"list\":[{\"uv\":\"a\"},{\"uv\":\"b\"}\0],\"cnt\":2}"s);
    EXPECT_EQ(session.client().fetch_visitor_page(1, nullptr, &response), 0);
    EXPECT_EQ(response, "{\"list\":-----{\"uv\":\"a\"},{\"uv\":\"b\"}");

    session.marketplace().clear_canned_replies();
    session.marketplace().set_fault(SimFault::nul_byte);
    session.client().send_coupon("1", "a", nullptr, &response);
    EXPECT_FALSE(response.empty());
    EXPECT_EQ(response.find('\0'), std::string::npos);
    EXPECT_EQ(response.find('}'), std::string::npos) << "the text ends in the middle";
}

} // namespace
