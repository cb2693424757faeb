#include "engine/local_clock.h"
#include "shop/local_literal.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "tests/support/marketplace_session.h"
#include "text/url_coding.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// The paths serve two ends: canned replies are registered under them, and recorded requests are
// compared with them.
const std::string kCoupons = "/rest/coupon-toolkit/livecoupons";
const std::string kSend = "/rest/coupon-toolkit/sendlive";
const std::string kAdd = "/rest/coupon-toolkit/add";
const std::string kCancel = "/rest/coupon-toolkit/cancellivecoupon";

class CouponOperationsTest : public ::testing::Test
{
  protected:
    // The clock is set through a free function, so it would outlive the fixture and reach the next
    // test if it were not reset here.
    void TearDown() override { set_local_clock({}); }

    SimShop& shop() { return m_session.marketplace().shop(); }

    // GoogleTest builds a new fixture for each test, so requests are counted from zero and no
    // coupon or canned reply is carried over.
    MarketplaceSession m_session;
};

TEST_F(CouponOperationsTest, FetchCouponsListsTheShopsCouponsInOrder)
{
    // The two coupons differ in their start fee because the condition text depends on it: 0 gives
    // 无门槛-减5, while 100 with a discount of 10 gives 满100-减10.
    shop().add_coupon({"新客专享", 0, 5, "2015-01-30", "2015-02-06", 1000, 301});
    shop().add_coupon({"满百立减", 100, 10, "2015-01-30", "2015-02-28", 7, 302});
    std::string cookie;
    std::string response;

    const std::vector<CouponRecord> coupons =
        m_session.client().fetch_coupons(&cookie, &response).value();

    ASSERT_EQ(coupons.size(), 2u);
    EXPECT_EQ(coupons[0].name, local_literal("新客专享"));
    EXPECT_EQ(coupons[0].condition, local_literal("无门槛-减5"));
    EXPECT_EQ(coupons[0].validity, local_literal("2015-01-30至2015-02-06"));
    EXPECT_EQ(coupons[0].left_num, "1000");
    EXPECT_EQ(coupons[0].id, "301");
    EXPECT_EQ(coupons[1].condition, local_literal("满100-减10"));
    EXPECT_EQ(coupons[1].id, "302");
    // The cookie argument works both ways: it goes in empty and comes back filled with the
    // session's cookie. EXPECT_TRUE on the comparison keeps both cookie texts out of a failure's
    // output.
    EXPECT_TRUE(cookie == m_session.cookie()) << "the empty cookie takes the session's";
    EXPECT_NE(response.find(local_literal("满百立减")), std::string::npos);
}

TEST_F(CouponOperationsTest, FetchCouponsAsksWithTheTimeText)
{
    // The r value in the query follows from this clock: after 0.707 come the digits 1422579907042,
    // which are 09:05:07.042 on 30 January 2015, read as UTC+8, in milliseconds since 1970.
    set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7, 42}; });
    // The shop has no coupon here, so this also shows that an empty list counts as success.
    EXPECT_TRUE(m_session.client().fetch_coupons().ok());

    const auto requests = m_session.marketplace().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, kCoupons);
    EXPECT_EQ(requests[0].query, "limit=5&offset=0&r=0.7071422579907042");
}

// One canned reply and what must be read from it. A row with listed set to false leaves expected
// empty, as the loop goes on to the next row before comparing coupons.
struct CouponCase
{
    const char* label;
    const char* body;
    std::vector<CouponRecord> expected; // UTF-8, converted before comparing
    bool listed = true;                 // false: the reply holds no coupon list
};

TEST_F(CouponOperationsTest, FetchCouponsParsesRepliesAsTheyCome)
{
    // Absent values leave the fixed parts of a text standing: without fees the condition is 满-减,
    // not 无门槛, so a missing start fee is not taken for 0. A number in quotes counts as missing. A
    // list without its closing bracket fails as a whole, although two complete coupons precede the
    // break.
    const std::vector<CouponCase> cases = {
        {"keys in any case, other keys around",
         R"({"coupons":[{"ID":7,"NAME":"甲","startfee":0,"Discount":3,"start_time":"a","end_time":"b","left_num":9}],"total":1})",
         {{"甲", "无门槛-减3", "a至b", "9", "7"}}},
        {"missing keys give empty fields",
         R"({"coupons":[{"id":1}]})",
         {{"", "满-减", "至", "", "1"}}},
        {"quoted numbers give empty fields",
         R"({"coupons":[{"name":"乙","startFee":"100","discount":"10","left_num":"5","id":"8"}]})",
         {{"乙", "满-减", "至", "", ""}}},
        {"an inner object is not the coupon's",
         R"({"coupons":[{"name":"丙","rule":{"x":1,"id":9},"id":4}]})",
         {{"丙", "满-减", "至", "", "4"}}},
        {"an inner array does not end the list",
         R"({"coupons":[{"name":"丁","tags":[1],"id":5},{"name":"戊","id":6}]})",
         {{"丁", "满-减", "至", "", "5"}, {"戊", "满-减", "至", "", "6"}}},
        {"keys in another order, spaces between tokens",
         "{\"total\":1, \"coupons\" : [ {\"left_num\" : 9, \"id\":7,\n\"name\":\"甲\"} ]}",
         {{"甲", "满-减", "至", "9", "7"}}},
        {"an empty list", R"({"coupons":[],"total":0})", {}},
        {"an empty list written with blanks", "{ \"coupons\" : [ ] }", {}},
        {"no coupons key", R"({"code":500,"message":"busy"})", {}, false},
        {"a list cut short", R"({"coupons":[{"id":1},{"id":2})", {}, false},
        {"more than five coupons are all taken",
         R"({"coupons":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5},{"id":6}]})",
         {{"", "满-减", "至", "", "1"},
          {"", "满-减", "至", "", "2"},
          {"", "满-减", "至", "", "3"},
          {"", "满-减", "至", "", "4"},
          {"", "满-减", "至", "", "5"},
          {"", "满-减", "至", "", "6"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        m_session.marketplace().set_canned_reply(kCoupons, test.body);
        const auto fetched = m_session.client().fetch_coupons();
        ASSERT_EQ(fetched.ok(), test.listed);
        if (!fetched) {
            EXPECT_EQ(fetched.failure().kind, ShopFailureKind::unexpected_reply);
            continue;
        }
        const std::vector<CouponRecord>& coupons = *fetched;
        // Has to stop the test on a mismatch, since the loop below indexes expected by the
        // position in coupons.
        ASSERT_EQ(coupons.size(), test.expected.size());
        for (std::size_t i = 0; i < coupons.size(); ++i) {
            const CouponRecord& want = test.expected[i];
            EXPECT_EQ(coupons[i].name, local_literal(want.name.c_str()));
            EXPECT_EQ(coupons[i].condition, local_literal(want.condition.c_str()));
            EXPECT_EQ(coupons[i].validity, local_literal(want.validity.c_str()));
            // The count and the id are plain digits, the same in either encoding, so they need no
            // conversion.
            EXPECT_EQ(coupons[i].left_num, want.left_num);
            EXPECT_EQ(coupons[i].id, want.id);
        }
    }
}

TEST_F(CouponOperationsTest, SendCouponGrantsOncePerVisitor)
{
    // The id is passed as 0, so the test goes by the one the shop returns.
    const long long id = shop().add_coupon({"券", 0, 5, "2015-01-30", "2015-02-06", 10, 0});
    shop().add_visitor({"abc", 1, 0, "杭州", "搜索", "1.2.3.4", 1, "10:20:30", "2015-01-30", {}});
    shop().add_visitor({"blocked", 0, 0, "上海", "搜索", "1.2.3.5", 1, "", "", {}});
    const std::string coupon_id = std::to_string(id);
    std::string response;

    EXPECT_EQ(m_session.client().send_coupon(coupon_id, "abc", nullptr, &response).value(),
              local_literal("发放成功"));
    EXPECT_NE(response.find(local_literal("发放成功")), std::string::npos);
    EXPECT_EQ(shop().visitors()[0].cstatus, 2);
    // A refusal by the shop is still a successful call whose value is the shop's message. Of the
    // three sends only the first changes anything: one grant, and 10 coupons become 9.
    EXPECT_EQ(m_session.client().send_coupon(coupon_id, "abc").value(),
              local_literal("该买家已领取过"));
    EXPECT_EQ(m_session.client().send_coupon(coupon_id, "blocked").value(),
              local_literal("该买家不可领取"));
    EXPECT_EQ(shop().grants().size(), 1u);
    EXPECT_EQ(shop().coupons()[0].left_num, 9);
}

// How the message of a send, a creation or a cancellation is read; a reply without one is not
// what the call asked for.
TEST_F(CouponOperationsTest, MessagesAreReadByTheOneRuleForEveryKey)
{
    struct Case
    {
        const char* body;
        std::optional<std::string> message; // UTF-8; nothing: the call fails
    };
    const std::vector<Case> cases = {
        {R"({"success":true,"message":"发放成功"})", "发放成功"},
        {R"({"message": "发放成功"})", "发放成功"},
        {"{\n  \"message\" :\t\"12345678\"\n}", "12345678"},
        {R"({"Message":"发放成功"})", "发放成功"},
        {R"({"data":{"message":"inner"},"message":"outer"})", "outer"},
        {R"({"message":12,"data":{"message":"inner"}})", "inner"},
        {R"({"message":"say \"hi\""})", "say \"hi\""},
        {R"({"note":"\"message\":\"x\""})", std::nullopt},
        {R"({"a":{"message":"x"},"b":{"message":"y"}})", std::nullopt},
        {R"({"success":false})", std::nullopt},
        {R"({"message":12})", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.body);
        m_session.marketplace().set_canned_reply(kSend, test.body);
        m_session.marketplace().set_canned_reply(kAdd, test.body);
        m_session.marketplace().set_canned_reply(kCancel, url_encode(test.body, true));
        const ShopResult<std::string> results[] = {
            m_session.client().send_coupon("1", "abc"),
            m_session.client().add_coupon("a", "0", "3", "10", "1"),
            m_session.client().cancel_coupon("1"),
        };
        for (const auto& result : results) {
            ASSERT_EQ(result.ok(), test.message.has_value());
            if (result)
                EXPECT_EQ(*result, local_literal(test.message->c_str()));
            else
                EXPECT_EQ(result.failure().kind, ShopFailureKind::unexpected_reply);
        }
    }
}

TEST_F(CouponOperationsTest, AddCouponPostsTheFormAndTheShopCreatesIt)
{
    // Seven days from 30 January give 6 February. The form writes the dates without leading zeros,
    // 2015-2-6, and the shop stores 2015-02-06.
    set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7, 0}; });
    std::string response;
    const std::string message =
        m_session.client()
            .add_coupon(local_literal("优惠券名称"), "100", "3", "1000", "7", nullptr, &response)
            .value();

    const auto requests = m_session.marketplace().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kAdd);
    EXPECT_EQ(requests[0].body,
              "classification=live&promotion_type=3&discount=3&startFee=100&num=1000&startTime="
              "2015-1-30&endTime=2015-2-6&name=%E4%BC%98%E6%83%A0%E5%88%B8%E5%90%8D%E7%A7%B0");
    ASSERT_EQ(shop().coupons().size(), 1u);
    // On success the message is the new coupon's id in digits instead of a sentence.
    EXPECT_EQ(message, std::to_string(shop().coupons()[0].id));
    EXPECT_GT(std::stoll(message), 10000);
    EXPECT_EQ(shop().coupons()[0].name, "优惠券名称");
    EXPECT_EQ(shop().coupons()[0].end_time, "2015-02-06");
    EXPECT_NE(response.find(message), std::string::npos);
}

TEST_F(CouponOperationsTest, AddCouponFormValues)
{
    // The last millisecond of the day must still count as 30 January, for the start date and for
    // the days added to it.
    set_local_clock([] { return LocalDateTime{2015, 1, 30, 23, 59, 59, 999}; });
    struct Case
    {
        const char* label;
        std::string name, start_fee, discount, quantity, days;
        std::string expected_tail; // the body from "&startFee="
    };
    // Thirty days from 30 January 2015 pass the 28 days of February and end on 1 March. In the
    // last row & and = are sent as %26 and %3D, so the start fee stays one value and the num field
    // keeps its own.
    const std::vector<Case> cases = {
        {"thirty days end on the thirtieth day after", "a", "0", "5", "10", "30",
         "&startFee=0&num=10&startTime=2015-1-30&endTime=2015-3-1&name=%61"},
        {"no validity counts as no days", "", "1", "3", "1", "",
         "&startFee=1&num=1&startTime=2015-1-30&endTime=2015-1-30&name="},
        {"a value cannot add a field", "x", "100&num=1", "3", "5&startFee=0", "1",
         "&startFee=100%26num%3D1&num=5%26startFee%3D0&startTime=2015-1-30&endTime=2015-1-31"
         "&name=%78"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        // Drops the previous row's request, so that exactly one is left to inspect.
        m_session.marketplace().clear_requests();
        // The result is ignored, because only the posted form matters here, whatever the shop
        // answers.
        m_session.client().add_coupon(test.name, test.start_fee, test.discount, test.quantity,
                                      test.days);
        const auto requests = m_session.marketplace().requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string& body = requests[0].body;
        EXPECT_EQ(body.substr(body.find("&startFee=")), test.expected_tail);
    }
}

TEST_F(CouponOperationsTest, AddCouponReturnsTheShopsRefusal)
{
    // Each call has one value the shop refuses, first the discount of 7, then the empty name. The
    // refusal comes back as the call's value, and no coupon is created.
    EXPECT_EQ(m_session.client().add_coupon(local_literal("券"), "100", "7", "1000", "7").value(),
              local_literal("优惠金额不正确"));
    EXPECT_EQ(m_session.client().add_coupon("", "100", "3", "1000", "7").value(),
              local_literal("方案名称不能为空"));
    EXPECT_TRUE(shop().coupons().empty());
}

TEST_F(CouponOperationsTest, CancelCouponDecodesTheReply)
{
    const long long id = shop().add_coupon({"券", 0, 5, "2015-01-30", "2015-02-06", 10, 0});
    std::string response;

    EXPECT_EQ(m_session.client().cancel_coupon(std::to_string(id), nullptr, &response).value(),
              local_literal("删除成功"));
    // The response handed out is the decoded text, not the percent-encoded one that was received.
    EXPECT_NE(response.find(local_literal("\"message\":\"删除成功\"")), std::string::npos);
    EXPECT_TRUE(shop().coupons().empty());
    EXPECT_EQ(m_session.client().cancel_coupon(std::to_string(id)).value(),
              local_literal("优惠券不存在"));
    EXPECT_EQ(m_session.marketplace().requests().back().query, "id=" + std::to_string(id));
}

TEST_F(CouponOperationsTest, WithoutALoginEveryOperationFailsAsLoggedOut)
{
    shop().add_coupon({"券", 0, 5, "2015-01-30", "2015-02-06", 10, 301});
    shop().add_visitor({"abc", 1, 0, "杭州", "搜索", "1.2.3.4", 1, "", "", {}});
    // Replaces the session's cookies with a token the marketplace does not accept. The coupon and
    // the visitor both exist, so the login is the only reason for the failures below.
    m_session.session_state().set_cookie_header("_tb_token_=forged");
    std::string response;

    const auto coupons = m_session.client().fetch_coupons(nullptr, &response);
    ASSERT_FALSE(coupons.ok());
    EXPECT_TRUE(coupons.failure().logged_out());
    // The raw reply is handed out even when the call fails; here it is an HTML page instead of a
    // coupon list.
    EXPECT_NE(response.find("<html"), std::string::npos);
    EXPECT_TRUE(m_session.client().send_coupon("301", "abc").failure().logged_out());
    EXPECT_TRUE(m_session.client().cancel_coupon("301").failure().logged_out());
    EXPECT_TRUE(m_session.client().add_coupon("a", "0", "3", "10", "1").failure().logged_out());
    // The refused calls must leave the shop as it was: the coupon is neither cancelled nor joined
    // by a second one, and nothing is granted.
    EXPECT_EQ(shop().coupons().size(), 1u);
    EXPECT_TRUE(shop().grants().empty());
}

} // namespace
