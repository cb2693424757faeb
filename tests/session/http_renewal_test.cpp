#include "session/cookie_jar.h"
#include "session/cookie_texts.h"
#include "session/http_renewal.h"
#include "session/read_cookies.h"
#include "session/set_cookie.h"
#include "shop/http_transfer.h"
#include "shop/shop_client.h"
#include "tests/support/marketplace_session.h"
#include "text/code_page.h"
#include "text/url_coding.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kToken = "_tb_token_";

// A shop whose seller logged in as the login browser would have: the login form posted over the
// shop's own HTTP, every cookie of the replies applied to the jar. The cookies are secrets like
// real ones: the tests compare them and never print them.
class HttpRenewal : public ::testing::Test
{
  protected:
    HttpRenewal()
    {
        HttpRequest login;
        login.post = true;
        login.url = m_session.marketplace().base_url() + "/login";
        login.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        login.body = "account=" + encode_query_value(kSimFirstAccount) + "&password=secret";
        HttpExchanges exchanges(kTestHttpTimeouts);
        const HttpResult reply = exchanges.exchange(login);
        EXPECT_FALSE(reply.failed());
        m_login_cookies = reply.set_cookies;
        for (const HttpSetCookie& set_cookie : reply.set_cookies)
            apply_set_cookie(m_jar, set_cookie.value, set_cookie.url, now());
    }

    static std::chrono::system_clock::time_point now() { return std::chrono::system_clock::now(); }
    SimulatedMarketplace& marketplace() { return m_session.marketplace(); }
    const ShopClient& client() const { return m_session.client(); }
    CookieJar& jar() { return m_jar; }
    const std::vector<HttpSetCookie>& login_cookies() const { return m_login_cookies; }

    // The cookie text the program sends, as it reads it from the jar.
    std::string cookie_text() const
    {
        return read_cookies(m_jar, m_session.settings().cookie_domain, now());
    }
    std::string token() const { return cookie_value(cookie_text(), kToken); }
    // Whether the service takes the jar's cookies for a login.
    bool service_accepts_the_cookies() const
    {
        std::string cookie = cookie_text();
        return client().fetch_coupons(&cookie).ok();
    }

  private:
    MarketplaceSession m_session;
    CookieJar m_jar;
    std::vector<HttpSetCookie> m_login_cookies;
};

TEST_F(HttpRenewal, ALoginOverHttpLeavesItsCookiesInTheJar)
{
    // The login's reply set them; the seller page it redirected to set none.
    ASSERT_EQ(login_cookies().size(), 3u);
    for (const HttpSetCookie& set_cookie : login_cookies())
        EXPECT_EQ(set_cookie.url, marketplace().base_url() + "/login");
    EXPECT_FALSE(token().empty());
    EXPECT_EQ(account_name(cookie_text()), utf8_to_local("青禾小店"));
    // The token is HttpOnly: a page's scripts never see it.
    EXPECT_TRUE(
        cookie_value(jar().cookie_text(marketplace().base_url(), false, now()), kToken).empty());
    EXPECT_TRUE(service_accepts_the_cookies());
}

TEST_F(HttpRenewal, LoadsTheSellerPageAsABrowserWould)
{
    marketplace().clear_requests();
    ASSERT_TRUE(renew_over_http(jar(), client(), now()));
    const auto requests = marketplace().requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& page = requests.front();
    EXPECT_EQ(page.method, "GET");
    EXPECT_EQ(page.path, "/seller_admin.htm");
    EXPECT_EQ(page.header("Accept").rfind("text/html", 0), 0u);
    EXPECT_EQ(page.header("Accept-Encoding"), "");
    EXPECT_EQ(page.header("User-Agent"), "");
    EXPECT_TRUE(page.header("Cookie") == MarketplaceSession::as_recorded(jar().cookie_text(
                                             client().settings().seller_admin_url, true, now())));
    EXPECT_NE(page.header("Cookie").find(kToken), std::string::npos);

    ShopSettings settings = client().settings();
    settings.browser_user_agent = "Mozilla/5.0 (X11; Linux x86_64) Chromium/120";
    SessionState state;
    const ShopClient own_agent(state, settings, no_window_events(), kTestHttpTimeouts);
    marketplace().clear_requests();
    ASSERT_TRUE(renew_over_http(jar(), own_agent, now()));
    ASSERT_EQ(marketplace().requests().size(), 1u);
    EXPECT_EQ(marketplace().requests().front().header("User-Agent"), settings.browser_user_agent);
}

struct SessionEventCase
{
    const char* name;
    SimSessionEvent event;
    bool token_kept; // the same token as before the event
    bool token_held; // any token at all
    bool accepted;   // the service takes the jar's cookies afterwards
};

TEST_F(HttpRenewal, TheSellerPageCarriesTheMarketplacesSessionEvents)
{
    const SessionEventCase cases[] = {
        {"renew", SimSessionEvent::renew, false, true, true},
        {"refuse", SimSessionEvent::refuse, true, true, false},
        {"accept", SimSessionEvent::accept, true, true, true},
        {"end", SimSessionEvent::end, false, false, false},
    };
    for (const SessionEventCase& c : cases) {
        const std::string before = token();
        ASSERT_FALSE(before.empty()) << c.name;
        marketplace().apply_session_event(c.event);
        EXPECT_TRUE(renew_over_http(jar(), client(), now())) << c.name;
        EXPECT_EQ(token() == before, c.token_kept) << c.name;
        EXPECT_EQ(!token().empty(), c.token_held) << c.name;
        EXPECT_EQ(service_accepts_the_cookies(), c.accepted) << c.name;
    }
}

TEST_F(HttpRenewal, APageThatDoesNotAnswerChangesNothing)
{
    const std::vector<StoredCookie> before = jar().cookies();
    marketplace().set_path_fault("/seller_admin.htm", SimFault::error_page);
    marketplace().apply_session_event(SimSessionEvent::end);
    EXPECT_FALSE(renew_over_http(jar(), client(), now()));
    EXPECT_TRUE(jar().cookies() == before);

    marketplace().set_path_fault("/seller_admin.htm", SimFault::truncated_body);
    EXPECT_FALSE(renew_over_http(jar(), client(), now()));
    EXPECT_TRUE(jar().cookies() == before);

    marketplace().stop();
    EXPECT_FALSE(renew_over_http(jar(), client(), now()));
    EXPECT_TRUE(jar().cookies() == before);
}

TEST_F(HttpRenewal, AChainThatFailsHalfWayChangesNothing)
{
    // The logout's reply deletes the token, but the seller page it leads to breaks off.
    ShopSettings settings = client().settings();
    settings.seller_admin_url = marketplace().base_url() + "/logout";
    SessionState state;
    const ShopClient logout(state, settings, no_window_events(), kTestHttpTimeouts);
    const std::vector<StoredCookie> before = jar().cookies();
    marketplace().set_path_fault("/seller_admin.htm", SimFault::truncated_body);
    EXPECT_FALSE(renew_over_http(jar(), logout, now()));
    EXPECT_TRUE(jar().cookies() == before);

    // An error page is an answer, though not the page: what the chain set is applied, as a
    // browser applies it.
    marketplace().set_path_fault("/seller_admin.htm", SimFault::error_page);
    EXPECT_FALSE(renew_over_http(jar(), logout, now()));
    EXPECT_TRUE(token().empty());
}

TEST_F(HttpRenewal, AppliesTheCookiesOfEveryReplyOfARedirectChain)
{
    // The logout deletes the token and the long-lived login, then redirects to the seller page,
    // which, sent the old token, deletes it once more.
    ShopSettings settings = client().settings();
    settings.seller_admin_url = marketplace().base_url() + "/logout";
    SessionState state;
    const ShopClient logout(state, settings, no_window_events(), kTestHttpTimeouts);
    const SellerPageReply reply =
        logout.load_seller_page(jar().cookie_text(settings.seller_admin_url, true, now()));
    ASSERT_TRUE(reply.answered);
    EXPECT_EQ(reply.status, 200);
    ASSERT_EQ(reply.set_cookies.size(), 3u);
    EXPECT_EQ(reply.set_cookies[0].url, settings.seller_admin_url);
    EXPECT_EQ(reply.set_cookies[1].url, settings.seller_admin_url);
    EXPECT_EQ(reply.set_cookies[2].url, marketplace().base_url() + "/seller_admin.htm");

    ASSERT_TRUE(
        jar().cookie_text(marketplace().base_url(), true, now()).find(kSimLongLoginCookie) !=
        std::string::npos);
    marketplace().apply_session_event(SimSessionEvent::renew);
    ASSERT_TRUE(renew_over_http(jar(), logout, now()));
    const std::string left = jar().cookie_text(marketplace().base_url(), true, now());
    EXPECT_EQ(left.find(kToken), std::string::npos);
    EXPECT_EQ(left.find(kSimLongLoginCookie), std::string::npos);
    EXPECT_NE(left.find("sn="), std::string::npos);
}

} // namespace
