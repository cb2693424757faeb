#include "shop/local_literal.h"
#include "shop/response_parsers.h"
#include "shop/shop_client.h"
#include "shop/visitor_list.h"
#include "tests/shop/visitor_expectations.h"
#include "tests/support/marketplace_session.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// A reply shape of the simulated marketplace and what the whole client reads from it.
struct ShapeCase
{
    const char* name;
    SimReplyForm form;
    int count;                       // the visitor total
    std::vector<VisitorRecord> want; // UTF-8; the shop's 12 visitors read over both pages
    CouponRecord coupon;             // UTF-8
    const char* send_message;        // UTF-8
};

void PrintTo(const ShapeCase& shape, std::ostream* out)
{
    *out << shape.name;
}

// 嘯 (87 5B) and 塢 (89 5D) end in a bracket byte in GBK.
SimVisitor visitor(int i)
{
    return {"uv" + std::to_string(i),
            i % 3,
            0,
            i % 2 ? "嘯塢" : "臺北[塢]",
            "搜索",
            "10.0.0." + std::to_string(i),
            i + 1,
            "10:20:30",
            "2015-01-30",
            {"大米[嘯]", "红糖"}};
}

VisitorRecord record(int i, bool quoted, bool missing)
{
    const SimVisitor v = visitor(i);
    return {v.uv,
            quoted ? "" : std::to_string(v.cstatus),
            quoted || missing ? "" : "0",
            v.location_name,
            missing ? "" : v.ref_type,
            missing ? "" : v.ip,
            quoted ? "" : std::to_string(v.cnt),
            v.log_time + " " + v.day};
}

std::vector<VisitorRecord> records(bool quoted, bool missing)
{
    std::vector<VisitorRecord> all;
    for (int i = 0; i < 12; ++i)
        all.push_back(record(i, quoted, missing));
    return all;
}

const CouponRecord kCoupon = {"嘯塢券", "满100-减10", "2015-01-01至2015-12-31", "50", "301"};

class ReplyShapesTest : public ::testing::TestWithParam<ShapeCase>
{
  protected:
    void SetUp() override
    {
        SimShop& shop = m_session.marketplace().shop();
        shop.set_reply_form(GetParam().form);
        shop.add_coupon({"嘯塢券", 100, 10, "2015-01-01", "2015-12-31", 50, 301});
        for (int i = 0; i < 12; ++i)
            shop.add_visitor(visitor(i));
    }

    MarketplaceSession m_session;
};

TEST_P(ReplyShapesTest, ClientReadsWhatTheReplyHolds)
{
    const ShapeCase& shape = GetParam();

    const auto counted = m_session.client().fetch_visitor_count();
    ASSERT_TRUE(counted.ok()) << counted.failure().detail;
    EXPECT_EQ(counted->total, shape.count);
    EXPECT_FALSE(counted->bounded);
    EXPECT_EQ(counted->page_count, page_count_for(shape.count));

    std::vector<VisitorRecord> visitors = m_session.client().fetch_visitor_page(1).value();
    EXPECT_EQ(visitors.size(), 10u);
    const auto second = m_session.client().fetch_visitor_page(2).value();
    EXPECT_EQ(second.size(), 2u);
    visitors.insert(visitors.end(), second.begin(), second.end());
    ASSERT_EQ(visitors.size(), shape.want.size());
    for (std::size_t i = 0; i < shape.want.size(); ++i) {
        SCOPED_TRACE(i);
        expect_visitor_fields(visitors[i], shape.want[i]);
    }

    const std::vector<CouponRecord> coupons = m_session.client().fetch_coupons().value();
    ASSERT_EQ(coupons.size(), 1u);
    EXPECT_EQ(coupons[0].name, local_literal(shape.coupon.name.c_str()));
    EXPECT_EQ(coupons[0].condition, local_literal(shape.coupon.condition.c_str()));
    EXPECT_EQ(coupons[0].validity, local_literal(shape.coupon.validity.c_str()));
    EXPECT_EQ(coupons[0].left_num, shape.coupon.left_num);
    EXPECT_EQ(coupons[0].id, shape.coupon.id);

    // Visitor 1 may receive a coupon (cstatus 1), visitor 2 already has one.
    EXPECT_EQ(m_session.client().send_coupon("301", "uv1").value(),
              local_literal(shape.send_message));
    EXPECT_EQ(m_session.client().send_coupon("301", "uv2").value(),
              local_literal("该买家已领取过"));

    // A creation answers with the new coupon's id, a cancellation with its words.
    const auto created =
        m_session.client().add_coupon(local_literal("新券"), "100", "3", "10", "7");
    ASSERT_TRUE(created.ok()) << created.failure().detail;
    EXPECT_GT(std::stoll(*created), 10000);
    EXPECT_EQ(m_session.client().cancel_coupon(*created).value(), local_literal("删除成功"));
}

TEST_P(ReplyShapesTest, AShopWithoutVisitorsIsNoFailure)
{
    m_session.marketplace().shop().clear_visitors();
    const auto counted = m_session.client().fetch_visitor_count();
    ASSERT_TRUE(counted.ok()) << counted.failure().detail;
    EXPECT_EQ(counted->total, 0);
    EXPECT_EQ(counted->page_count, 0);
    const auto page = m_session.client().fetch_visitor_page(1);
    ASSERT_TRUE(page.ok()) << page.failure().detail;
    EXPECT_TRUE(page->empty());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReplyShapesTest,
    ::testing::Values(
        ShapeCase{"plain", {}, 12, records(false, false), kCoupon, "发放成功"},
        ShapeCase{"total_first", {true}, 12, records(false, false), kCoupon, "发放成功"},
        ShapeCase{
            "extra_structures", {false, true}, 12, records(false, false), kCoupon, "发放成功"},
        ShapeCase{"total_first_with_extra_structures",
                  {true, true},
                  12,
                  records(false, false),
                  kCoupon,
                  "发放成功"},
        // A quoted number is not a number to the client: the total reads as 0, so the count
        // says no pages, and quoted digit fields stay empty.
        ShapeCase{"quoted_numbers",
                  {false, false, true},
                  0,
                  records(true, false),
                  {"嘯塢券", "满-减", "2015-01-01至2015-12-31", "", ""},
                  "发放成功"},
        ShapeCase{"missing_keys",
                  {false, false, false, true},
                  12,
                  records(false, true),
                  {"嘯塢券", "满100-减10", "2015-01-01至2015-12-31", "", "301"},
                  "发放成功"},
        ShapeCase{"nested_items",
                  {false, false, false, false, true},
                  12,
                  records(false, false),
                  kCoupon,
                  "发放成功"},
        ShapeCase{"alphabetical_keys",
                  {false, false, false, false, false, true},
                  12,
                  records(false, false),
                  kCoupon,
                  "发放成功"},
        // Each item's own "uv" comes before the visitor's: the items are no visitors.
        ShapeCase{"alphabetical_keys_with_nested_items",
                  {false, false, false, false, true, true},
                  12,
                  records(false, false),
                  kCoupon,
                  "发放成功"},
        // A blank after every colon, "message" included, and lines between the tokens.
        ShapeCase{"pretty_printed",
                  {false, false, false, false, false, false, true},
                  12,
                  records(false, false),
                  kCoupon,
                  "发放成功"},
        // Lists of errors and warnings beside the data (as shallow as each other and shallower
        // than the visitors), and a notice of dashes.
        ShapeCase{"status_lists",
                  {false, false, false, false, false, false, false, true},
                  12,
                  records(false, false),
                  kCoupon,
                  "发放成功"},
        ShapeCase{"every_shape_at_once",
                  {true, true, false, true, true, true, true, true},
                  12,
                  records(false, true),
                  {"嘯塢券", "满100-减10", "2015-01-01至2015-12-31", "", "301"},
                  "发放成功"},
        // Every character outside ASCII as a \u escape: the same meaning as the plain form.
        ShapeCase{"escaped",
                  {false, false, false, false, false, false, false, false, true},
                  12,
                  records(false, false),
                  kCoupon,
                  "发放成功"},
        ShapeCase{"escaped_pretty_printed_with_extra_structures",
                  {true, true, false, false, true, false, true, true, true},
                  12,
                  records(false, false),
                  kCoupon,
                  "发放成功"},
        ShapeCase{"escaped_with_every_shape",
                  {true, true, false, true, true, true, true, true, true},
                  12,
                  records(false, true),
                  {"嘯塢券", "满100-减10", "2015-01-01至2015-12-31", "", "301"},
                  "发放成功"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

} // namespace
