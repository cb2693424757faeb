/*
 * Runs real exchanges against in-process simulated marketplaces and checks how they end: by abort,
 * by a time limit, by a size limit or after redirects. Each test first puts a marketplace into the
 * state it needs (a fault, a canned reply or a redirect base), then sends a request carrying the
 * session's cookie and judges both the HttpResult and the requests the servers recorded. The state
 * has to be set before the exchange starts, because the server consults it while answering.
 */
#include "shop/http_transfer.h"
#include "tests/support/marketplace_session.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Joins the path straight onto the base URL, so it must begin with a slash. The other fields keep
// their defaults; a test that needs a cookie domain or a POST sets it on the returned copy.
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
    HttpExchanges exchanges({2000, 30, 60000});
    // Another client's exchange is not aborted: it fails at its own short stall limit.
    HttpExchanges others(kTestHttpTimeouts);
    // Set before the threads start, so that none of the three exchanges can get a normal answer.
    session.marketplace().set_fault(SimFault::stalled_response);
    const HttpRequest request = service_request(session, "/rest/coupon-toolkit/livecoupons");
    // The lambdas borrow the locals by reference. That holds because the futures are declared
    // after them, so they are destroyed first, and a future from std::async waits for its thread
    // when destroyed.
    auto first = std::async(std::launch::async, [&] { return exchanges.exchange(request); });
    auto second = std::async(std::launch::async, [&] { return exchanges.exchange(request); });
    auto other = std::async(std::launch::async, [&] { return others.exchange(request); });
    // An abort touches just the exchanges already running, so all three requests must have reached
    // the server first. Aborting sooner could miss one that had yet to start, and it would then
    // sit out its stall limit.
    while (session.marketplace().requests().size() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const auto aborted_at = std::chrono::steady_clock::now();
    exchanges.abort();
    for (auto* exchange : {&first, &second}) {
        const HttpResult result = exchange->get();
        EXPECT_EQ(result.body, "");
        EXPECT_EQ(result.error, "aborted");
    }
    // The bound must stay below the stall limit given to these exchanges; otherwise waiting it out
    // would look like a prompt abort.
    EXPECT_LT(std::chrono::steady_clock::now() - aborted_at, std::chrono::seconds(10));
    EXPECT_EQ(other.get().failure, HttpFailure::timed_out);

    // The same object is used again on purpose: an abort must leave no lasting mark on it. Finding
    // 301, the coupon's id, in the body proves that the real list arrived.
    session.marketplace().set_fault(SimFault::none);
    const HttpResult later = exchanges.exchange(request);
    EXPECT_NE(later.body.find("301"), std::string::npos);
    EXPECT_FALSE(later.failed());
    EXPECT_EQ(later.status, 200);
}

TEST(HttpTransferTest, OverallLimitEndsATricklingReply)
{
    MarketplaceSession session;
    session.marketplace().shop().add_coupon({"券", 0, 5, "a", "b", 100, 301});
    // A byte every 50 ms never counts as a stall, yet the reply takes far beyond the limit.
    HttpExchanges exchanges({2000, 1, 800});
    session.marketplace().set_fault(SimFault::trickling_body);
    session.marketplace().set_trickle_interval(std::chrono::milliseconds(50));
    const auto started = std::chrono::steady_clock::now();
    const HttpResult result =
        exchanges.exchange(service_request(session, "/rest/coupon-toolkit/livecoupons"));
    // Bytes had already arrived when the limit struck, yet a failed exchange hands back no partial
    // body.
    EXPECT_EQ(result.body, "");
    EXPECT_TRUE(result.failed());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(HttpTransferTest, AReplyBeyondTheLimitFailsAndKeepsItsBeginning)
{
    MarketplaceSession session;
    HttpExchanges exchanges(kTestHttpTimeouts);
    const std::string path = "/rest/coupon-toolkit/livecoupons";
    // The limit is inclusive: a reply of exactly kMaxReplyBytes passes, and one byte more is
    // refused.
    const std::pair<std::size_t, bool> cases[] = {
        {kMaxReplyBytes, false},
        {kMaxReplyBytes + 1, true},
    };
    for (const auto& [size, refused] : cases) {
        SCOPED_TRACE(size);
        session.marketplace().set_canned_reply(path, std::string(size, 'x'));
        const HttpResult result = exchanges.exchange(service_request(session, path));
        EXPECT_EQ(result.failed(), refused);
        // A reply's text lands in one place: whole in body when accepted, or its beginning in
        // refused_head when refused. That beginning stays under 1 MiB, however long the reply was.
        EXPECT_EQ(result.body.size(), refused ? 0 : size);
        EXPECT_EQ(result.refused_head.empty(), !refused);
        EXPECT_LT(result.refused_head.size(), std::size_t{1024 * 1024});
    }
}

} // namespace

// Redirects between two marketplaces: the first answers every service call with a 302 to
// wherever the case says; the cookie goes only where the session belongs.
class HttpRedirectTest : public ::testing::Test
{
  protected:
    HttpRequest request_to_first(const std::string& cookie_domain)
    {
        HttpRequest request = service_request(m_session, "/rest/coupon-toolkit/livecoupons");
        request.cookie_domain = cookie_domain;
        return request;
    }

    // Googletest builds a new fixture for each test, so requests and redirects never carry over.
    // m_exchanges is declared last and therefore destroyed before the servers it talks to.
    MarketplaceSession m_session;
    SimulatedMarketplace m_other;
    HttpExchanges m_exchanges{kTestHttpTimeouts};
};

TEST_F(HttpRedirectTest, CookieFollowsOnlyWhereTheSessionBelongs)
{
    struct Case
    {
        const char* name;
        std::string target; // base the first marketplace redirects to
        std::string cookie_domain;
        bool kept;
        // The server whose record is inspected; in the last case it is the redirecting marketplace
        // itself.
        SimulatedMarketplace* answering;
    };
    const int port = m_session.marketplace().port();
    const Case cases[] = {
        {"same host, other port", m_other.base_url(), "127.0.0.1", true, &m_other},
        {"other host", "http://localhost:" + std::to_string(m_other.port()), "127.0.0.1", false,
         &m_other},
        {"host within the cookie domain", "http://localhost:" + std::to_string(m_other.port()),
         "localhost", true, &m_other},
        {"other host back to the same server", "http://localhost:" + std::to_string(port),
         "example.com", false, &m_session.marketplace()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old entries must go, or the last request could stem from an earlier case and hide a
        // redirect that was not followed.
        m_session.marketplace().clear_requests();
        m_other.clear_requests();
        m_session.marketplace().set_redirect_base(c.target);
        m_exchanges.exchange(request_to_first(c.cookie_domain));
        m_session.marketplace().set_redirect_base({});
        // The last request the answering server recorded is the redirected one.
        const auto requests = c.answering->requests();
        ASSERT_FALSE(requests.empty());
        const RecordedRequest& followed = requests.back();
        EXPECT_EQ(followed.path, "/rest/coupon-toolkit/livecoupons");
        // The server records the cookie in a form of its own, so the session's cookie is converted
        // before comparing. The check after it demands that a withheld cookie is absent
        // altogether, not merely different.
        EXPECT_EQ(followed.header("cookie") == MarketplaceSession::as_recorded(m_session.cookie()),
                  c.kept);
        EXPECT_EQ(followed.header("cookie").empty(), !c.kept);
    }
}

TEST_F(HttpRedirectTest, CookieComesBackWhenTheChainReturnsToTheFirstHost)
{
    // 127.0.0.1 → localhost (another host: no cookie) → 127.0.0.1 again (the cookie again).
    m_session.marketplace().set_redirect_base("http://localhost:" + std::to_string(m_other.port()),
                                              1);
    // The count of 1 makes each marketplace redirect once. The first is thus asked twice and
    // answers the second time, where an unlimited redirect would circle until kMaxRedirects.
    m_other.set_redirect_base(m_session.marketplace().base_url(), 1);
    const HttpResult result = m_exchanges.exchange(request_to_first("127.0.0.1"));

    ASSERT_EQ(m_other.requests().size(), 1u);
    EXPECT_EQ(m_other.requests()[0].header("cookie"), "");
    const auto requests = m_session.marketplace().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("cookie"), MarketplaceSession::as_recorded(m_session.cookie()));
    EXPECT_FALSE(result.failed());
    EXPECT_EQ(result.status, 200) << "the service answers the session, not a login page";
}

TEST_F(HttpRedirectTest, PostAnsweredWith302FollowsAsGet)
{
    m_session.marketplace().set_redirect_base(m_other.base_url());
    HttpRequest request = service_request(m_session, "/rest/coupon-toolkit/add");
    request.post = true;
    request.body = "name=a";
    m_exchanges.exchange(request);
    // One request at each server shows that the POST went out once and that the follow-up dropped
    // both the method and the body.
    ASSERT_EQ(m_session.marketplace().requests().size(), 1u);
    EXPECT_EQ(m_session.marketplace().requests()[0].method, "POST");
    ASSERT_EQ(m_other.requests().size(), 1u);
    EXPECT_EQ(m_other.requests()[0].method, "GET");
    EXPECT_EQ(m_other.requests()[0].body, "");
}

TEST_F(HttpRedirectTest, RedirectLoopStopsAfterTheLimit)
{
    m_session.marketplace().set_redirect_base(m_session.marketplace().base_url());
    const HttpResult result = m_exchanges.exchange(request_to_first("127.0.0.1"));
    EXPECT_EQ(result.body, "");
    EXPECT_TRUE(result.failed());
    // The original request plus kMaxRedirects followed ones; the reply to the last of them is yet
    // another redirect and ends the exchange as a failure.
    EXPECT_EQ(m_session.marketplace().requests().size(),
              static_cast<std::size_t>(kMaxRedirects + 1));
}
