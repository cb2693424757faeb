/*
 * Checks how reply_means_logged_out tells a lost session from a working or merely broken service.
 * One test feeds it hand-built results, the other real exchanges with a simulated marketplace
 * whose session is refused, accepted again and ended.
 */
#include "shop/http_transfer.h"
#include "shop/logged_out_reply.h"
#include "tests/support/marketplace_session.h"

#include <gtest/gtest.h>

namespace {

// A non-empty error makes the result a failure, always of the kind unreachable, even for the
// timed-out case. Its emptiness has to be read before the text is moved into the result.
HttpResult reply(long status, std::string body, bool other_host = false, std::string error = {})
{
    HttpResult result;
    result.status = status;
    result.body = std::move(body);
    result.ended_on_other_host = other_host;
    result.failure = error.empty() ? HttpFailure::none : HttpFailure::unreachable;
    result.error = std::move(error);
    return result;
}

TEST(LoggedOutReply, SaysWhichOutcomesMeanTheSessionIsNoLongerAccepted)
{
    struct Case
    {
        const char* what;
        HttpResult result;
        bool logged_out;
    };
    // Ending on another host means logged out whatever came back, even JSON or a failed
    // connection. On the service's own host it takes a page: markup after optional whitespace or a
    // byte-order mark, with status 200, 401 or 403. Pages with 404 or 500, empty replies and
    // failures there say nothing about the session.
    const Case cases[] = {
        {"the service's JSON", reply(200, R"({"data":{"cnt":3}})"), false},
        {"JSON of a refused send", reply(200, R"({"success":false,"message":"x"})"), false},
        {"JSON after whitespace", reply(200, " \r\n[1]"), false},
        {"the login page", reply(200, "<!DOCTYPE html><html>"), true},
        {"the login page after whitespace", reply(200, "\r\n  <html>"), true},
        {"the login page after a byte-order mark", reply(200, "\xEF\xBB\xBF<html>"), true},
        {"a page with 403", reply(403, "<html>请登录</html>"), true},
        {"a page with 401", reply(401, "<html></html>"), true},
        {"a broken service's page", reply(500, "<html>系统繁忙</html>"), false},
        {"a page with 404", reply(404, "<html></html>"), false},
        {"an empty reply", reply(200, ""), false},
        {"only whitespace", reply(200, " \n"), false},
        {"ended on the login host", reply(200, "<html>", true), true},
        {"ended on another host with JSON", reply(200, "{}", true), true},
        {"failed on the login host", reply(0, "", true, "connection refused"), true},
        {"failed on the service's host", reply(0, "", false, "connection refused"), false},
        {"timed out on the service's host", reply(200, "", false, "no reply"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reply_means_logged_out(c.result), c.logged_out) << c.what;
}

TEST(LoggedOutReply, TellsEachSessionEventOfTheSimulatorFromALiveSession)
{
    MarketplaceSession session;
    const std::string url = session.marketplace().base_url() + "/rest/coupon-toolkit/livecoupons";
    HttpRequest request{false, url, {{"cookie", session.cookie()}}, {}, "127.0.0.1"};
    HttpExchanges exchanges(kTestHttpTimeouts);
    struct Case
    {
        std::optional<SimSessionEvent> event;
        bool logged_out;
    };
    // The order matters, since all cases share one session and one cookie: accept has to undo the
    // preceding refuse. The case without an event shows that the live session is recognised first.
    const Case cases[] = {
        {std::nullopt, false},
        {SimSessionEvent::refuse, true},
        {SimSessionEvent::accept, false},
        {SimSessionEvent::end, true},
    };
    for (const Case& c : cases) {
        if (c.event)
            session.marketplace().apply_session_event(*c.event);
        const HttpResult result = exchanges.exchange(request);
        EXPECT_EQ(reply_means_logged_out(result), c.logged_out)
            << (c.event ? static_cast<int>(*c.event) : -1) << " " << result.error;
    }
}

} // namespace
