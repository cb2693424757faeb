/*
 * Puts a shop client in front of a simulated marketplace that spoils its replies in a chosen way,
 * and checks that an operation fails with the reason that fits the fault. In the table-driven part
 * the fixture fills the shop, the test sets fault and latency, and only then does a shared helper
 * run the operations. The later tests cover a stopped marketplace, slow replies that must still
 * succeed, and replies that hold a zero byte. Faults, latency and canned replies last until they
 * are changed, so every test has a session of its own.
 */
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
    ShopFailureKind kind;
};

// GoogleTest finds this overload by its name and argument type; without it a failing case would be
// printed as raw bytes.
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
        // Coupon 301 is the one the operations send and cancel, so the shop itself has no ground
        // to refuse them.
        shop.add_coupon({"券", 0, 5, "a", "b", 100, 301});
        for (int i = 0; i < 12; ++i)
            shop.add_visitor({"uv" + std::to_string(i), 1, 0, "", "", "", 1, "", "", {}});
    }

    MarketplaceSession m_session;
};

template <typename T> void expect_failure(const ShopResult<T>& result, ShopFailureKind kind)
{
    // ASSERT returns from this helper only, so the operations that follow are still tried. It also
    // has to come first, because a successful result has no failure to read.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().kind, kind) << result.failure().detail;
    EXPECT_FALSE(result.failure().detail.empty());
}

// Every operation fails with the fault's reason, whatever goes wrong on the way.
void expect_failures(const ShopClient& shop, bool all_operations, ShopFailureKind kind)
{
    expect_failure(shop.send_coupon("301", "uv1"), kind);
    expect_failure(shop.fetch_visitor_page(1), kind);
    // A slow fault has cost two waits by now and would cost four more below.
    if (!all_operations)
        return;
    expect_failure(shop.fetch_coupons(), kind);
    expect_failure(shop.cancel_coupon("301"), kind);
    expect_failure(shop.add_coupon("a", "0", "3", "10", "1"), kind);
    expect_failure(shop.fetch_visitor_count(), kind);
}

TEST_P(ShopFaultsTest, OperationsFailWithTheFaultsReason)
{
    m_session.marketplace().set_fault(GetParam().fault);
    m_session.marketplace().set_latency(std::chrono::milliseconds(GetParam().latency_ms));
    expect_failures(m_session.client(), GetParam().all_operations, GetParam().kind);
}

// The last argument turns a label into the end of the test's name, as in
// OperationsFailWithTheFaultsReason/empty_body. GoogleTest accepts letters, digits and underscores
// there, and the labels must differ.
INSTANTIATE_TEST_SUITE_P(
    Faults, ShopFaultsTest,
    ::testing::Values(
        FaultCase{"stalled_response", SimFault::stalled_response, 0, false,
                  ShopFailureKind::timed_out},
        FaultCase{"truncated_body", SimFault::truncated_body, 0, true,
                  ShopFailureKind::transfer_broken},
        FaultCase{"empty_body", SimFault::empty_body, 0, true, ShopFailureKind::unexpected_reply},
        FaultCase{"error_page", SimFault::error_page, 0, true, ShopFailureKind::http_status},
        FaultCase{"huge_body", SimFault::huge_body, 0, false, ShopFailureKind::reply_too_large},
        // Silence before the headers counts as a stall as well.
        FaultCase{"latency_beyond_the_stall_limit", SimFault::none, 2500, false,
                  ShopFailureKind::timed_out}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ShopFaultsRefusedTest, ClosedPortFailsAsUnreachable)
{
    MarketplaceSession session;
    session.marketplace().stop();
    expect_failures(session.client(), true, ShopFailureKind::unreachable);
}

TEST(ShopFaultsRefusedTest, ShortLatencyStillAnswers)
{
    MarketplaceSession session;
    session.marketplace().shop().add_coupon({"券", 0, 5, "a", "b", 100, 301});
    // The 200 ms must stay below the stall limit that the 2500 ms in the table exceeds.
    session.marketplace().set_latency(std::chrono::milliseconds(200));
    const std::vector<CouponRecord> coupons = session.client().fetch_coupons().value();
    ASSERT_EQ(coupons.size(), 1u);
    EXPECT_EQ(coupons[0].id, "301");
}

TEST(ShopFaultsRefusedTest, TricklingBodyArrivesWhole)
{
    MarketplaceSession session;
    session.marketplace().set_canned_reply("/rest/coupon-toolkit/sendlive",
                                           "{\"message\":\"发放成功\"}");
    session.marketplace().set_fault(SimFault::trickling_body);
    // Pauses of 5 ms keep the transfer moving, so a slow body is not taken for a stalled one.
    session.marketplace().set_trickle_interval(std::chrono::milliseconds(5));
    EXPECT_EQ(session.client().send_coupon("1", "a").value(), local_literal("发放成功"));
}

TEST(ShopFaultsRefusedTest, ZeroByteEndsTheResponse)
{
    MarketplaceSession session;
    // The s suffix keeps the whole length of the literal; a plain char pointer would end at the
    // zero byte and the tail would never be sent.
    session.marketplace().set_canned_reply("/rest/coupon-toolkit/sendlive",
                                           "{\"message\":\"ok\"}\0tail"s);
    std::string response;
    EXPECT_EQ(session.client().send_coupon("1", "a", nullptr, &response).value(), "ok");
    EXPECT_EQ(response, "{\"message\":\"ok\"}");

    // Cut inside the list, the reply loses the list's closing bracket.
    session.marketplace().set_canned_reply(
        "/rest/uvinfo", "{\"list\":[{\"uv\":\"a\"},{\"uv\":\"b\"}\0],\"cnt\":2}"s);
    EXPECT_FALSE(session.client().fetch_visitor_page(1, nullptr, &response).ok());
    // The bracket that opens the list has become the marker -----. Its partner lay behind the zero
    // byte, so no second marker appears and the count is gone too.
    EXPECT_EQ(response, "{\"list\":-----{\"uv\":\"a\"},{\"uv\":\"b\"}");

    session.marketplace().clear_canned_replies();
    session.marketplace().set_fault(SimFault::nul_byte);
    // The result is left unread, as only the text handed back matters here.
    session.client().send_coupon("1", "a", nullptr, &response);
    EXPECT_FALSE(response.empty());
    EXPECT_EQ(response.find('\0'), std::string::npos);
    EXPECT_EQ(response.find('}'), std::string::npos) << "the text ends in the middle";
}

} // namespace
