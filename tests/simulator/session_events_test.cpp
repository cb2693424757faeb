/*
 * Checks how the simulated marketplace treats a login once its session is ended, refused, renewed,
 * accepted again or logged out. The tests act as a browser: log_in() stores the reply's cookies,
 * service_call() sends them to the coupon service, and seller_page() sends them and also stores
 * what comes back. An event is applied between these steps, either directly or through the control
 * path, and the replies are then judged by status, redirect target and whether the body holds the
 * login form.
 */
#include "simulator/sim_names.h"
#include "simulator/simulated_marketplace.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <map>
#include <string>

namespace {

// The cookies a browser holds, updated from each response's Set-Cookie headers as a browser would.
class BrowserCookies
{
  public:
    // The result must hold a reply, since it is dereferenced unchecked; callers test it first.
    void take(const httplib::Result& result)
    {
        const std::size_t count = result->get_header_value_count("Set-Cookie");
        for (std::size_t i = 0; i < count; ++i) {
            const std::string header = result->get_header_value("Set-Cookie", i);
            // Drops the attributes: "t=abc; Path=/" leaves "t=abc", which gives the name "t" and
            // the value "abc".
            const std::string item = header.substr(0, header.find(';'));
            const std::string name = item.substr(0, item.find('='));
            // A server deletes a cookie by sending it again with an expiry in the past; this one
            // matches the start of 1970.
            if (header.find("Expires=Thu, 01 Jan 1970") != std::string::npos)
                m_values.erase(name);
            else
                m_values[name] = item.substr(name.size() + 1);
        }
    }

    // A cookie that is not held reads as empty, so the tests take empty to mean absent or deleted.
    std::string value(const std::string& name) const
    {
        const auto found = m_values.find(name);
        return found == m_values.end() ? std::string() : found->second;
    }

    httplib::Headers header() const
    {
        std::string text;
        // Joins the pairs in name order, as in "a=1; b=2"; the separator is left out before the
        // first.
        for (const auto& [name, value] : m_values)
            text += (text.empty() ? "" : "; ") + name + "=" + value;
        return {{"Cookie", text}};
    }

  private:
    std::map<std::string, std::string> m_values;
};

const char* const kService = "/rest/coupon-toolkit/livecoupons";

// Looks at the body because the login form also comes with status 200, where the status alone
// would pass for success.
bool shows_login_form(const httplib::Result& result)
{
    return result->body.find("id=\"login-account\"") != std::string::npos;
}

// A POST with no body and so no Content-Length, as `curl -X POST URL` sends it; the reply's status,
// or 0 when no reply came.
long post_without_body(const std::string& url)
{
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Replaces the method's name alone, so libcurl sends neither a body nor a length, as it would
    // for a normal POST.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "POST");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Swallows the body, which libcurl would otherwise print to standard output. Returning less
    // than the size received would make the transfer fail. The plus sign turns the lambda into a
    // plain function pointer, needed because curl_easy_setopt takes variable arguments.
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    long status = 0;
    // A failed transfer leaves the status at 0, which no expected value matches.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

class SessionEventsTest : public ::testing::Test
{
  protected:
    // Each call gets a new client, so nothing but the cookies ties one request to the next.
    httplib::Client client() { return httplib::Client(m_marketplace.base_url()); }

    void log_in()
    {
        // A failed ASSERT leaves this helper alone; the calling test goes on without cookies.
        auto result =
            client().Post("/login", "account=a&password=b", "application/x-www-form-urlencoded");
        ASSERT_TRUE(result);
        m_cookies.take(result);
    }

    httplib::Result service_call() { return client().Get(kService, m_cookies.header()); }

    // Unlike service_call(), this keeps the reply's cookies, for it is here that a renewed token
    // arrives or an ended one is deleted.
    httplib::Result seller_page()
    {
        auto result = client().Get("/seller_admin.htm", m_cookies.header());
        if (result)
            m_cookies.take(result);
        return result;
    }

    SimulatedMarketplace m_marketplace;
    BrowserCookies m_cookies;
};

TEST_F(SessionEventsTest, LoginKeepsALongLivedCookieBesideTheToken)
{
    log_in();
    EXPECT_FALSE(m_cookies.value("_tb_token_").empty());
    EXPECT_FALSE(m_cookies.value(kSimLongLoginCookie).empty());
    // The content type tells real data from the login form, which comes as text/html under the
    // same status.
    auto reply = service_call();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->get_header_value("Content-Type").find("json"), std::string::npos);
}

TEST_F(SessionEventsTest, EachEventAnswersTheServiceAndTheSellerPageAsTheMarketplaceWould)
{
    struct Case
    {
        SimSessionEvent event;
        int service_status;
        bool service_redirects_to_login_host;
        bool seller_page_asks_for_login;
        bool token_after_seller_page; // the browser holds a token that the service accepts
    };
    // End and renew look alike to the service, 200 with the login form, and part at the seller
    // page: after end it asks for a login, after renew it hands out a new token.
    const Case cases[] = {
        {SimSessionEvent::end, 200, false, true, false},
        {SimSessionEvent::refuse, 302, true, true, false},
        {SimSessionEvent::renew, 200, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.event));
        // Each case starts without the cookies of the one before.
        m_cookies = {};
        log_in();
        const std::string first_token = m_cookies.value("_tb_token_");
        m_marketplace.apply_session_event(c.event);

        auto reply = service_call();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.service_status);
        const std::string location = reply->get_header_value("Location");
        // rfind from position 0 tests for a prefix. Without a Location header the string is empty
        // and the result false, as the cases with status 200 expect.
        EXPECT_EQ(location.rfind(m_marketplace.login_page_url(), 0) == 0,
                  c.service_redirects_to_login_host)
            << location;
        if (c.service_status == 200) {
            EXPECT_TRUE(shows_login_form(reply));
            EXPECT_NE(reply->get_header_value("Content-Type").find("text/html"), std::string::npos);
        }

        auto page = seller_page();
        ASSERT_TRUE(page);
        EXPECT_EQ(shows_login_form(page), c.seller_page_asks_for_login);
        const std::string token = m_cookies.value("_tb_token_");
        EXPECT_EQ(token.empty(), c.event == SimSessionEvent::end)
            << "the ended session's cookie is deleted; a refused one stays";
        // After end the token is empty and after renew it is a new one, so both differ from the
        // first; a refused token stays in the browser unchanged.
        EXPECT_EQ(token != first_token, c.event != SimSessionEvent::refuse);
        reply = service_call();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status == 200 && !shows_login_form(reply), c.token_after_seller_page);

        // No accept event comes before this login, so even refuse bears on the sessions that
        // existed when it was applied and not on later ones.
        log_in();
        reply = service_call();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200) << "a new login is accepted";
        EXPECT_FALSE(shows_login_form(reply));
    }
}

TEST_F(SessionEventsTest, RefusedCallLeadsToTheLoginPageOnAnotherHost)
{
    log_in();
    m_marketplace.apply_session_event(SimSessionEvent::refuse);
    auto reply = service_call();
    ASSERT_TRUE(reply);
    const std::string location = reply->get_header_value("Location");
    // Asserted before the address is cut, because substr throws when "/login.htm" is not found.
    ASSERT_EQ(location.rfind("http://localhost:", 0), 0u) << location;
    // A client is bound to one host, so the redirect's target needs its own; the port is the same.
    httplib::Client login_host("localhost", m_marketplace.port());
    auto login_page = login_host.Get(location.substr(location.find("/login.htm")).c_str());
    ASSERT_TRUE(login_page);
    EXPECT_EQ(login_page->status, 200);
    EXPECT_TRUE(shows_login_form(login_page));
}

TEST_F(SessionEventsTest, NormalAcceptsRefusedSessionsAgain)
{
    log_in();
    m_marketplace.apply_session_event(SimSessionEvent::refuse);
    m_marketplace.apply_session_event(SimSessionEvent::accept);
    // The cookies are those from before the refusal: accept revives the old session without a new
    // login.
    auto reply = service_call();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_FALSE(shows_login_form(reply));
}

TEST_F(SessionEventsTest, ControlPathAppliesEventsByNameWithoutBeingRecorded)
{
    log_in();
    // Empties the record, so that the check below sees the control call alone.
    m_marketplace.clear_requests();
    auto control = client().Post("/sim/session?event=end-session", "", "text/plain");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->status, 200);
    EXPECT_TRUE(m_marketplace.requests().empty());
    auto reply = service_call();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(shows_login_form(reply));

    // An event name the simulator does not know is answered with 400.
    auto unknown = client().Post("/sim/session?event=forget", "", "text/plain");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 400);

    // As a person at the terminal sends it, with curl -X POST and no body.
    log_in();
    // The login just made matters: the first one is already ended, so its login form would prove
    // nothing about this call.
    EXPECT_EQ(post_without_body(m_marketplace.base_url() + "/sim/session?event=end-session"), 200);
    reply = service_call();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(shows_login_form(reply));
}

TEST_F(SessionEventsTest, LogoutAlsoEndsTheLongLivedLogin)
{
    log_in();
    auto logout = client().Get("/logout", m_cookies.header());
    ASSERT_TRUE(logout);
    // The logout reply deletes cookies, and the browser has to apply that before the next request.
    m_cookies.take(logout);
    EXPECT_TRUE(m_cookies.value(kSimLongLoginCookie).empty());
    auto page = seller_page();
    ASSERT_TRUE(page);
    // Contrast with renew, where the long-lived login survives and the seller page gives a new
    // token; here it asks for a login and gives none.
    EXPECT_TRUE(shows_login_form(page));
    EXPECT_TRUE(m_cookies.value("_tb_token_").empty());
}

} // namespace
