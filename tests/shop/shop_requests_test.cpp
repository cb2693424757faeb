#include "engine/window_events.h"
#include "shop/local_literal.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "tests/support/marketplace_session.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <strings.h>

namespace {

// The service operations send this text; the generic request has a longer one of its own.
const char* const kUserAgent = "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0)";

// Counts the times a call lets the window handle its events; the work runs right here.
class CountingEvents final : public WindowEvents
{
  public:
    void process_events() override { ++processed; }

    std::atomic<int> processed{0};
};

// Orders header names without regard to case, so a set takes "Cookie" and "cookie" for the same
// name. A test that cares about the spelling has to look at the recorded headers themselves.
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};
using HeaderNames = std::set<std::string, CaseInsensitiveLess>;

// Gathers the names into a set, so neither the order of the headers nor a repeated name shows in
// the result.
HeaderNames names_of(const RecordedRequest& request)
{
    HeaderNames names;
    for (const auto& header : request.headers)
        names.insert(header.first);
    return names;
}

struct OperationCase
{
    const char* label;
    std::function<void()> call;
    const char* method;
    const char* path;
    // Null leaves the query unchecked, as for fetch_coupons, while an empty text demands that
    // there is none, as for add_coupon.
    const char* query;
};

class ShopRequestsTest : public ::testing::Test
{
  protected:
    // Copies the record before clearing it, so the returned request stays valid. The count is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value. With
    // nothing recorded the caller gets a blank request and its comparisons fail, instead of
    // front() being called on an empty list.
    RecordedRequest only_request()
    {
        const auto requests = m_session.marketplace().requests();
        EXPECT_EQ(requests.size(), 1u);
        m_session.marketplace().clear_requests();
        return requests.empty() ? RecordedRequest{} : requests.front();
    }

    // Must stand before the session, which takes it in its constructor: members are built in this
    // order and destroyed in reverse, so the events outlive their user.
    CountingEvents m_events;
    MarketplaceSession m_session{m_events};
};

TEST_F(ShopRequestsTest, ServiceCallsCarryExactlyCookieAndUserAgent)
{
    const std::vector<OperationCase> cases = {
        {"fetch_coupons", [this] { m_session.client().fetch_coupons(); }, "GET",
         "/rest/coupon-toolkit/livecoupons", nullptr},
        {"send_coupon", [this] { m_session.client().send_coupon("123", "abc"); }, "GET",
         "/rest/coupon-toolkit/sendlive", "id=123&uv=abc"},
        {"cancel_coupon", [this] { m_session.client().cancel_coupon("301"); }, "GET",
         "/rest/coupon-toolkit/cancellivecoupon", "id=301"},
        {"add_coupon", [this] { m_session.client().add_coupon("a", "0", "3", "10", "1"); }, "POST",
         "/rest/coupon-toolkit/add", ""},
        {"fetch_visitor_count", [this] { m_session.client().fetch_visitor_count(); }, "GET",
         "/rest/uvinfo", "page=1&sid=0"},
        {"fetch_visitor_page", [this] { m_session.client().fetch_visitor_page(7); }, "GET",
         "/rest/uvinfo", "page=7&sid=0"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        // The counter runs on across the cases, so it is reset to measure a single call.
        m_events.processed = 0;
        test.call();
        EXPECT_EQ(m_events.processed, 1) << "window events are handled once before sending";
        const RecordedRequest request = only_request();
        EXPECT_EQ(request.method, test.method);
        EXPECT_EQ(request.path, test.path);
        if (test.query) {
            EXPECT_EQ(request.query, test.query);
        }
        // The sets have to be equal, so a header that an HTTP library adds unasked, such as
        // Accept, fails the test as well.
        HeaderNames expected{"Host", "cookie", "User-Agent"};
        if (request.method == "POST")
            expected.insert("Content-Length");
        EXPECT_EQ(names_of(request), expected);
        // An exact comparison is needed here, since the set above would accept any spelling of the
        // name.
        const auto cookie = std::find_if(request.headers.begin(), request.headers.end(),
                                         [](const auto& h) { return h.first == "cookie"; });
        ASSERT_NE(cookie, request.headers.end()) << "the cookie header is named in lower case";
        // EXPECT_TRUE around the comparison keeps the cookie's text out of the failure message,
        // where EXPECT_EQ would print it.
        EXPECT_TRUE(cookie->second == MarketplaceSession::as_recorded(m_session.cookie()))
            << "the session's cookie is sent";
        EXPECT_EQ(request.header("User-Agent"), kUserAgent);
    }
}

TEST_F(ShopRequestsTest, GivenCookieIsSentUnchangedAndPageFetchIgnoresIt)
{
    // The session's token stays valid; the extra item shows which text went out.
    std::string cookie = "extra=1; " + m_session.cookie();
    m_session.client().send_coupon("1", "abc", &cookie);
    EXPECT_TRUE(only_request().header("cookie") == MarketplaceSession::as_recorded(cookie));
    EXPECT_TRUE(cookie == "extra=1; " + m_session.cookie()) << "a given cookie stays as it was";

    // This text lacks the session's cookie, so the recorded header would differ at once if the
    // page fetch used it.
    const std::string ignored = "other=1";
    m_session.client().fetch_visitor_page(1, &ignored);
    EXPECT_TRUE(only_request().header("cookie") ==
                MarketplaceSession::as_recorded(m_session.cookie()));
}

TEST_F(ShopRequestsTest, QueryValuesCannotAddParameters)
{
    struct Case
    {
        std::string id, uv, query, received_id, received_uv;
    };
    // In the second case "a&id=9" becomes "a%26id%3D9": with & and = encoded, the server sees one
    // uv value and no second id. A blank turns into %20 and a plus sign into %2B, so the two stay
    // distinct. Letters, digits and the marks - _ . ~ pass unchanged.
    const std::vector<Case> cases = {
        {"123", "abc", "id=123&uv=abc", "123", "abc"},
        {"123", "a&id=9", "id=123&uv=a%26id%3D9", "123", "a&id=9"},
        {"1#x", "b c+d=", "id=1%23x&uv=b%20c%2Bd%3D", "1#x", "b c+d="},
        {"5", "A-Z_a.z~09", "id=5&uv=A-Z_a.z~09", "5", "A-Z_a.z~09"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.uv);
        m_session.client().send_coupon(test.id, test.uv);
        EXPECT_EQ(only_request().query, test.query);
    }
    m_session.client().cancel_coupon("7&id=8");
    EXPECT_EQ(only_request().query, "id=7%26id%3D8");
}

TEST_F(ShopRequestsTest, GenericRequestSendsItsOwnHeaders)
{
    m_session.marketplace().shop().add_coupon({"券", 0, 5, "a", "b", 1, 301});
    // The blanks at both ends must be trimmed away; the recorded query is then exactly "limit=5".
    const std::string url =
        "  " + m_session.marketplace().base_url() + "/rest/coupon-toolkit/livecoupons?limit=5  ";

    // Method 0 is a GET, so the text given as the body must not be sent. The decoding mode is left
    // at its default, which returns the bytes as they came.
    const std::string raw =
        m_session.client().request(url, 0, "ignored", "  " + m_session.cookie() + " ");
    EXPECT_NE(raw.find("\"id\":301"), std::string::npos);
    EXPECT_NE(raw.find("券"), std::string::npos) << "mode 0 gives the raw bytes";
    RecordedRequest request = only_request();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.query, "limit=5");
    EXPECT_EQ(request.body, "");
    // The extra parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(names_of(request), (HeaderNames{"Host", "Accept", "Accept-Language", "User-Agent",
                                              "Content-Type", "Cookie"}));
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_EQ(request.header("Accept-Language"), "zh-cn");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; .NET CLR "
              "2.0.50727; msn OptimizedIE8;ZHCN)");
    EXPECT_TRUE(request.header("Cookie") == MarketplaceSession::as_recorded(m_session.cookie()))
        << "the cookie is trimmed";

    // Method 2 is neither 0 nor 1 and still ends up as a GET; the last argument selects the
    // decoded text.
    const std::string decoded = m_session.client().request(url, 2, "", m_session.cookie(), "", 1);
    EXPECT_NE(decoded.find(local_literal("券")), std::string::npos) << "mode 1 decodes the text";
    EXPECT_EQ(only_request().method, "GET") << "only method 1 posts";

    m_session.client().request(url, 1, "a=1&b=2", m_session.cookie());
    request = only_request();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "a=1&b=2");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    // An absent header reads as an empty text. Without Expect the client does not hold the body
    // back until the server answers "100 Continue".
    EXPECT_EQ(request.header("Expect"), "");
}

TEST_F(ShopRequestsTest, GenericRequestHasNoSessionFallback)
{
    const std::string raw = m_session.client().request(m_session.marketplace().base_url() +
                                                       "/rest/coupon-toolkit/livecoupons");
    // With no cookie the shop answers with an HTML page, and the generic request hands it over as
    // plain text instead of reporting a failure.
    EXPECT_NE(raw.find("<html"), std::string::npos);
    EXPECT_EQ(only_request().header("Cookie"), "");
}

TEST_F(ShopRequestsTest, CookieLineBreaksCannotAddHeaders)
{
    // The text from the line break on must be dropped: the recorded cookie equals the session's
    // cookie without the tail, and no header of the tail's name arrives.
    m_session.session_state().set_cookie_header(m_session.cookie() + "\r\nX-Injected: 1");
    m_session.client().send_coupon("1", "abc");
    const RecordedRequest request = only_request();
    EXPECT_EQ(request.header("X-Injected"), "");
    EXPECT_TRUE(request.header("cookie") == MarketplaceSession::as_recorded(m_session.cookie()));
}

} // namespace
