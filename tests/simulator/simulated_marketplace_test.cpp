/*
 * Checks the simulated marketplace in the test's own process, both with plain HTTP requests and
 * through the ShopClient that works against it. Each test gets a fresh MarketplaceSession, which
 * holds the marketplace, a client and one login already made. Tests fill the shops directly, act
 * over HTTP with a cookie, and then compare the replies with what the shops recorded. The cookie
 * decides which shop a request reaches, so most tests turn on which cookie they send.
 */
#include "shop/local_literal.h"
#include "shop/shop_client.h"
#include "simulator/demo_shop.h"
#include "tests/support/marketplace_session.h"
#include "text/text_extract.h"
#include "text/url_coding.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <set>
#include <vector>

namespace {

// The value of cookie `name` among a response's Set-Cookie headers, with its attributes.
std::string set_cookie(const httplib::Result& result, const std::string& name)
{
    const std::size_t count = result->get_header_value_count("Set-Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string header = result->get_header_value("Set-Cookie", i);
        // The "=" belongs to the prefix, so "sn" does not match a cookie whose name merely starts
        // with those letters.
        if (header.rfind(name + "=", 0) == 0)
            return header;
    }
    return {};
}

class SimulatedMarketplaceTest : public ::testing::Test
{
  protected:
    // Each call makes a new client, and httplib keeps no cookies, so a request carries a login
    // only when the test passes the Cookie header itself.
    httplib::Client client() { return httplib::Client(m_session.marketplace().base_url()); }

    // Logs in through the login form; the cookie text a browser would then send.
    std::string log_in(const std::string& account)
    {
        auto result =
            client().Post("/login", "account=" + url_encode(account, true) + "&password=secret",
                          "application/x-www-form-urlencoded");
        if (!result)
            return {};
        const std::string token = set_cookie(result, "_tb_token_");
        const std::string sn = set_cookie(result, "sn");
        // The attributes are cut off and the two pairs joined, in the form "_tb_token_=...;
        // sn=...". No ';' follows the last pair.
        return text_before(token, ";") + "; " + text_before(sn, ";");
    }

    MarketplaceSession m_session;
};

TEST_F(SimulatedMarketplaceTest, SellerPageShowsTheLoginFormInTheCutOut)
{
    auto result = client().Get("/seller_admin.htm");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const std::string& page = result->body;
    for (const char* id : {"login-account", "login-password", "login-submit"})
        EXPECT_NE(page.find(std::string("id=\"") + id + "\""), std::string::npos) << id;
    EXPECT_NE(page.find("left:720px;top:150px"), std::string::npos);
    EXPECT_NE(page.find("width:1300px;height:600px"), std::string::npos);
    EXPECT_NE(page.find("action=\"/login\""), std::string::npos);
}

TEST_F(SimulatedMarketplaceTest, LoginSetsTheSessionCookies)
{
    // The encoded account reads 青禾:小青 once decoded.
    auto result =
        client().Post("/login", "account=%E9%9D%92%E7%A6%BE%3A%E5%B0%8F%E9%9D%92&password=x",
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    // 303 makes the browser fetch the seller page with GET instead of posting the form again.
    EXPECT_EQ(result->status, 303);
    EXPECT_EQ(result->get_header_value("Location"), "/seller_admin.htm");
    const std::string token = set_cookie(result, "_tb_token_");
    EXPECT_NE(token.find("; Path=/"), std::string::npos);
    EXPECT_NE(token.find("HttpOnly"), std::string::npos);
    EXPECT_GE(text_between(token + ";", "_tb_token_=", ";").size(), 16u);
    const std::string sn = set_cookie(result, "sn");
    EXPECT_EQ(url_decode(text_between(sn, "sn=", ";")), "青禾:小青");
    // The token is hidden from page scripts, while sn has to stay readable to them.
    EXPECT_EQ(sn.find("HttpOnly"), std::string::npos);

    const std::string bare = log_in("小店");
    // An account without a colon gets ":客服" added. The ';' is appended because log_in() leaves
    // none after sn, and text_between() is given one as the closing mark.
    EXPECT_EQ(url_decode(text_between(bare + ";", "sn=", ";")), "小店:客服");
}

TEST_F(SimulatedMarketplaceTest, LoginTokenOpensTheServiceUntilLogout)
{
    m_session.marketplace().shop().add_coupon({"券", 0, 5, "a", "b", 10, 301});
    std::string cookie = log_in("青禾:小青");
    // The cookie passed here takes the place of the session's own, so the call tests the login
    // just made.
    EXPECT_EQ(m_session.client().fetch_coupons(&cookie).value().size(), 1u);

    httplib::Headers headers{{"Cookie", cookie}};
    auto page = client().Get("/seller_admin.htm", headers);
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<span id=\"account-name\">青禾</span>"), std::string::npos);

    auto logout = client().Get("/logout", headers);
    ASSERT_TRUE(logout);
    const std::string expired = set_cookie(logout, "_tb_token_");
    // A date in the past makes a browser drop the cookie. This test sends the old cookie again all
    // the same, which shows that the marketplace itself has voided the token.
    EXPECT_EQ(expired.rfind("_tb_token_=deleted;", 0), 0u);
    EXPECT_NE(expired.find("Expires=Thu, 01 Jan 1970"), std::string::npos);

    const auto after_logout = m_session.client().fetch_coupons(&cookie);
    ASSERT_FALSE(after_logout.ok());
    EXPECT_TRUE(after_logout.failure().logged_out()) << "the token is void after the logout";
    page = client().Get("/seller_admin.htm", headers);
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("id=\"login-account\""), std::string::npos);
}

// Adds an eligible visitor to `shop` for each of `uvs`.
void add_visitors(SimShop& shop, const std::vector<std::string>& uvs)
{
    for (const auto& uv : uvs) {
        SimVisitor visitor;
        visitor.uv = uv;
        shop.add_visitor(visitor);
    }
}

TEST_F(SimulatedMarketplaceTest, EachLoginReadsAndChangesItsOwnShopOnly)
{
    SimulatedMarketplace& marketplace = m_session.marketplace();
    SimShop& first = marketplace.shop();
    // `first` is still used after this call, so adding a shop must leave references to earlier
    // shops valid.
    SimShop& second = marketplace.add_shop("青禾二店:店长");
    EXPECT_EQ(marketplace.shop_accounts(),
              (std::vector<std::string>{kSimFirstAccount, "青禾二店:店长"}));
    first.add_coupon({"一店券", 0, 5, "a", "b", 10, 301});
    second.add_coupon({"二店券", 0, 8, "a", "b", 10, 302});
    second.add_coupon({"二店大额券", 100, 20, "a", "b", 10, 303});
    add_visitors(first, {"uv-first"});
    add_visitors(second, {"uv-second-1", "uv-second-2"});
    std::string first_cookie = marketplace.issue_session_token();
    // The name after the colon differs from the one the shop was added with; the part before it is
    // enough to reach the second shop.
    std::string second_cookie = marketplace.issue_session_token("青禾二店:小禾");
    const ShopClient& shop_client = m_session.client();

    const auto first_coupons = shop_client.fetch_coupons(&first_cookie).value();
    ASSERT_EQ(first_coupons.size(), 1u);
    EXPECT_EQ(first_coupons[0].id, "301");
    const auto second_coupons = shop_client.fetch_coupons(&second_cookie).value();
    ASSERT_EQ(second_coupons.size(), 2u);
    EXPECT_EQ(second_coupons[0].id, "302");
    EXPECT_EQ(second_coupons[1].id, "303");

    EXPECT_EQ(shop_client.fetch_visitor_count(&first_cookie).value().total, 1);
    EXPECT_EQ(shop_client.fetch_visitor_count(&second_cookie).value().total, 2);
    // The client sends its session's own cookie for pages, so these go straight to the service.
    const auto page_of = [this](const std::string& cookie) {
        auto result = client().Get("/rest/uvinfo?page=1", httplib::Headers{{"Cookie", cookie}});
        // No reply gives an empty text, which fails the checks that a visitor is present; the
        // checks for absence alone would not notice it.
        return result ? result->body : std::string();
    };
    const std::string first_page = page_of(first_cookie);
    EXPECT_NE(first_page.find("uv-first"), std::string::npos);
    // The shared prefix "uv-second" covers both visitors of the other shop in one check.
    EXPECT_EQ(first_page.find("uv-second"), std::string::npos);
    const std::string second_page = page_of(second_cookie);
    EXPECT_NE(second_page.find("uv-second-1"), std::string::npos);
    EXPECT_NE(second_page.find("uv-second-2"), std::string::npos);
    EXPECT_EQ(second_page.find("uv-first"), std::string::npos);

    EXPECT_TRUE(shop_client.send_coupon("302", "uv-second-1", &second_cookie).ok());
    const auto grants = second.grants();
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].coupon_id, 302);
    EXPECT_EQ(grants[0].uv, "uv-second-1");
    // The result is left unchecked because the grants tell what counts: the first shop still has
    // none and the second still has one.
    shop_client.send_coupon("302", "uv-first", &first_cookie);
    EXPECT_TRUE(first.grants().empty()) << "the first shop has no coupon 302";
    EXPECT_EQ(second.grants().size(), 1u);
}

// The login form's name picks the shop; a name of no shop the marketplace holds reaches the
// first one.
TEST_F(SimulatedMarketplaceTest, LoginNamePicksTheShop)
{
    SimulatedMarketplace& marketplace = m_session.marketplace();
    marketplace.shop().add_coupon({"一店券", 0, 5, "a", "b", 10, 301});
    marketplace.add_shop("青禾二店:店长").add_coupon({"二店券", 0, 8, "a", "b", 10, 302});
    // The cases are a shop name alone, the same shop with another user, the first shop's own
    // account, and a shop that does not exist, which falls back to the first.
    const struct
    {
        std::string login_name;
        std::string coupon_id;
    } cases[] = {
        {"青禾二店", "302"},
        {"青禾二店:小禾", "302"},
        {kSimFirstAccount, "301"},
        {"别家小店:小王", "301"},
    };
    for (const auto& login : cases) {
        std::string cookie = log_in(login.login_name);
        const auto coupons = m_session.client().fetch_coupons(&cookie).value();
        ASSERT_EQ(coupons.size(), 1u) << login.login_name;
        EXPECT_EQ(coupons[0].id, login.coupon_id) << login.login_name;
    }
}

TEST_F(SimulatedMarketplaceTest, LoginNeedsAccountAndPassword)
{
    auto result =
        client().Post("/login", "account=a&password=", "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    // A refused login is no HTTP error: the form comes back with status 200, and the missing
    // cookie is what marks the refusal.
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value_count("Set-Cookie"), 0u);
    EXPECT_NE(result->body.find("id=\"login-account\""), std::string::npos);
}

TEST_F(SimulatedMarketplaceTest, RecordsEveryRequest)
{
    auto result = client().Post("/rest/coupon-toolkit/add?x=1", "a=%41", "text/plain");
    ASSERT_TRUE(result);
    // The request is refused, yet it must be recorded like any other.
    EXPECT_EQ(result->status, 403) << "no session cookie";
    const auto requests = m_session.marketplace().requests();
    // The session's own login does not count here, since its token is issued by a direct call and
    // not over HTTP.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/rest/coupon-toolkit/add");
    EXPECT_EQ(requests[0].query, "x=1");
    // The body is kept as sent: decoded, "a=%41" would read "a=A". The query is split off the path
    // without its '?'.
    EXPECT_EQ(requests[0].body, "a=%41");
    EXPECT_EQ(requests[0].header("content-type"), "text/plain");
}

TEST_F(SimulatedMarketplaceTest, FaultStartsAfterTheCallsAnsweredFirst)
{
    // With 2 calls answered first, calls one and two give 200 and the fault takes over from the
    // third.
    m_session.marketplace().set_fault(SimFault::error_page, 2);
    const httplib::Headers headers{{"Cookie", m_session.cookie()}};
    std::vector<int> statuses;
    for (int call = 0; call < 4; ++call) {
        auto result = client().Get("/rest/coupon-toolkit/livecoupons", headers);
        ASSERT_TRUE(result);
        statuses.push_back(result->status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 500, 500}));
}

TEST_F(SimulatedMarketplaceTest, CancelReplyIsPercentEncoded)
{
    httplib::Headers headers{{"Cookie", m_session.cookie()}};
    auto result = client().Get("/rest/coupon-toolkit/cancellivecoupon?id=5", headers);
    ASSERT_TRUE(result);
    // A bare quote mark would mean that the JSON was sent unencoded; decoding then brings the
    // message back.
    EXPECT_EQ(result->body.find('"'), std::string::npos);
    EXPECT_NE(url_decode(result->body).find("\"message\":\"优惠券不存在\""), std::string::npos);
}

TEST_F(SimulatedMarketplaceTest, DemoShopHasEveryCouponStatus)
{
    SimShop& shop = m_session.marketplace().shop();
    load_demo_shop(shop);
    std::set<int> statuses;
    for (const auto& visitor : shop.visitors())
        statuses.insert(visitor.cstatus);
    // The set drops repeats, so this demands that each status from 0 to 3 occurs and that no other
    // does.
    EXPECT_EQ(statuses, (std::set<int>{0, 1, 2, 3}));
    EXPECT_GE(shop.coupons().size(), 3u);

    EXPECT_EQ(m_session.client().fetch_visitor_count().value().total,
              static_cast<int>(shop.visitors().size()));
    // A page holds ten visitors here, while the count above covers all of them.
    EXPECT_EQ(m_session.client().fetch_visitor_page(1).value().size(), 10u);
}

} // namespace
