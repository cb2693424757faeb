#include "simulator/sim_accounts.h"
#include "simulator/simulated_marketplace.h"

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kService = "/rest/coupon-toolkit/livecoupons";
// Long enough for a loaded machine; a test whose call never comes back still ends.
constexpr auto kPatience = std::chrono::seconds(60);

// How the service answers a call.
enum class Answer
{
    usual,      // the shop's coupons
    held,       // nothing until the marketplace stops
    error_page, // status 500
    login_page, // the seller page's login form, status 200
    redirect,   // 302 to the login page on the login host
    other,
};

// Sorts by status first and by body only for 200, since the login form and the coupon list share
// that status.
Answer answer_of(const httplib::Result& result)
{
    // Must come first: a result without a reply may not be dereferenced. A call that timed out or
    // was cut off ends up here.
    if (!result)
        return Answer::other;
    if (result->status == 302)
        return Answer::redirect;
    if (result->status == 500)
        return Answer::error_page;
    if (result->status != 200)
        return Answer::other;
    if (result->body.find("id=\"login-account\"") != std::string::npos)
        return Answer::login_page;
    // A 200 that holds neither the form nor a coupon list counts as `other`, so an unexpected body
    // cannot pass as usual.
    return result->body.find("\"coupons\"") != std::string::npos ? Answer::usual : Answer::other;
}

// A simulated marketplace with three shops, each with a login made without the browser.
class ThreeShops
{
  public:
    ThreeShops()
    {
        for (int number = 1; number <= 3; ++number) {
            // Both lists grow in step, so shop number N is found at N - 1 in each.
            m_accounts.push_back(sim_numbered_account(number));
            m_marketplace.add_shop(m_accounts.back());
            m_cookies.push_back(m_marketplace.issue_session_token(m_accounts.back()));
        }
    }

    SimulatedMarketplace& marketplace() { return m_marketplace; }
    // Numbers run from 1 to 3; at() throws for any other.
    const std::string& account(int number) const { return m_accounts.at(number - 1); }

    // A service call with the login of the shop numbered `number`, on a connection of its own.
    httplib::Result call(int number)
    {
        // The client is local and the cookies are only read, so several threads may call this at
        // once.
        httplib::Client client("127.0.0.1", m_marketplace.port());
        // Sets how long a call waits for its reply, so that a held call is still pending, not
        // timed out, when the test looks at it.
        client.set_read_timeout(kPatience);
        return client.Get(kService, {{"Cookie", m_cookies.at(number - 1)}});
    }

    Answer answer(int number) { return answer_of(call(number)); }

    // Sends `coupon_id` to `uv` with the login of the shop numbered `number`.
    void send(int number, long long coupon_id, const std::string& uv)
    {
        httplib::Client client("127.0.0.1", m_marketplace.port());
        client.set_read_timeout(kPatience);
        const std::string path =
            "/rest/coupon-toolkit/sendlive?id=" + std::to_string(coupon_id) + "&uv=" + uv;
        ASSERT_TRUE(client.Get(path, {{"Cookie", m_cookies.at(number - 1)}}));
    }

  private:
    SimulatedMarketplace m_marketplace;
    std::vector<std::string> m_accounts;
    std::vector<std::string> m_cookies;
};

// A way to upset one shop, and how that shop's calls are then answered.
struct UpsetCase
{
    // Also becomes the last part of the test's name, where GoogleTest accepts letters, digits and
    // underscores but no spaces or hyphens.
    const char* name;
    std::function<void(SimulatedMarketplace&, const std::string& account)> upset;
    Answer answer;
};

class OneShopUpset : public ::testing::TestWithParam<UpsetCase>
{
};

// More calls than a fixed pool of the server library's workers could serve at once: a held call
// must hold no other, whichever shop makes it.
constexpr int kUpsetCalls = 12;

// Shop 2 is upset and called twelve times in parallel; shops 1 and 3 must still be answered as
// usual meanwhile.
TEST_P(OneShopUpset, OnlyThatShopsCallsAreAnsweredSo)
{
    ThreeShops shops;
    // Applied before the first call, so that all twelve meet the upset.
    GetParam().upset(shops.marketplace(), shops.account(2));
    std::vector<std::future<httplib::Result>> upset_calls;
    // std::launch::async gives each call its own thread. Under the default policy a call might be
    // put off until its future is read, and the marketplace would wait for requests nobody sent.
    for (int call = 0; call < kUpsetCalls; ++call)
        upset_calls.push_back(std::async(std::launch::async, [&shops] { return shops.call(2); }));
    // Goes on only when all twelve requests have arrived, so the calls of the other shops really
    // compete with them.
    ASSERT_TRUE(shops.marketplace().wait_for_requests(kUpsetCalls, kPatience));

    EXPECT_EQ(shops.answer(1), Answer::usual);
    EXPECT_EQ(shops.answer(3), Answer::usual);
    if (GetParam().answer == Answer::held) {
        // A wait of zero seconds just polls: `timeout` means that the call has no reply yet.
        for (auto& upset_call : upset_calls)
            EXPECT_EQ(upset_call.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
        // Ends the held calls. A future from std::async blocks in its destructor until its thread
        // is done, so without this the test would sit until the calls' read timeout.
        shops.marketplace().stop();
        return;
    }
    for (auto& upset_call : upset_calls)
        EXPECT_EQ(answer_of(upset_call.get()), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneShopUpset,
    ::testing::Values(UpsetCase{"latency",
                                [](SimulatedMarketplace& marketplace, const std::string& account) {
                                    // Ten minutes is far beyond the 60 seconds of kPatience, so
                                    // within the test this delay is the same as no reply.
                                    marketplace.set_latency(account, std::chrono::minutes(10));
                                },
                                Answer::held},
                      UpsetCase{"stalled_response",
                                [](SimulatedMarketplace& marketplace, const std::string& account) {
                                    marketplace.set_fault(account, SimFault::stalled_response);
                                },
                                Answer::held},
                      UpsetCase{"error_page",
                                [](SimulatedMarketplace& marketplace, const std::string& account) {
                                    marketplace.set_fault(account, SimFault::error_page);
                                },
                                Answer::error_page},
                      UpsetCase{"end_session",
                                [](SimulatedMarketplace& marketplace, const std::string& account) {
                                    marketplace.apply_session_event(SimSessionEvent::end, account);
                                },
                                Answer::login_page},
                      UpsetCase{"refuse_session",
                                [](SimulatedMarketplace& marketplace, const std::string& account) {
                                    marketplace.apply_session_event(SimSessionEvent::refuse,
                                                                    account);
                                },
                                Answer::redirect},
                      UpsetCase{"renew_session",
                                [](SimulatedMarketplace& marketplace, const std::string& account) {
                                    // Answered like an ended session, because these calls never
                                    // visit the seller page, where a browser would pick up the new
                                    // token.
                                    marketplace.apply_session_event(SimSessionEvent::renew,
                                                                    account);
                                },
                                Answer::login_page}),
    [](const ::testing::TestParamInfo<UpsetCase>& info) { return info.param.name; });

TEST(ShopConditions, AShopsOwnFaultCountsItsOwnCallsAndOverridesTheMarketplaceWideOne)
{
    ThreeShops shops;
    // The last argument lets one call of the shop through before the fault begins. Shop 2 is
    // answered as usual once and with the error page the second time; the calls of shop 1 in
    // between do not use up the count.
    shops.marketplace().set_fault(shops.account(2), SimFault::error_page, 1);
    EXPECT_EQ(shops.answer(1), Answer::usual);
    EXPECT_EQ(shops.answer(2), Answer::usual);
    EXPECT_EQ(shops.answer(1), Answer::usual);
    EXPECT_EQ(shops.answer(2), Answer::error_page);

    shops.marketplace().set_fault(SimFault::error_page);
    // `none` set for a shop is a setting of its own, not the lack of one: it shields shop 2 from
    // the marketplace-wide fault, which still reaches shops 1 and 3.
    shops.marketplace().set_fault(shops.account(2), SimFault::none);
    EXPECT_EQ(shops.answer(1), Answer::error_page);
    EXPECT_EQ(shops.answer(2), Answer::usual);
    EXPECT_EQ(shops.answer(3), Answer::error_page);
}

TEST(ShopConditions, RefusedShopIsAcceptedAgainByItsOwnEvent)
{
    ThreeShops shops;
    // Shop 1 stays refused to the end, which shows that the accept event for shop 2 reaches no
    // other shop.
    shops.marketplace().apply_session_event(SimSessionEvent::refuse, shops.account(1));
    shops.marketplace().apply_session_event(SimSessionEvent::refuse, shops.account(2));
    shops.marketplace().apply_session_event(SimSessionEvent::accept, shops.account(2));
    EXPECT_EQ(shops.answer(1), Answer::redirect);
    EXPECT_EQ(shops.answer(2), Answer::usual);
}

// A login name of no shop the marketplace holds reaches the first shop, and so does the first
// shop's session event.
TEST(ShopConditions, FirstShopsEventReachesLoginsOfShopsNotHeld)
{
    ThreeShops shops;
    // The token has to be issued before the event, since an event acts on sessions that already
    // exist.
    const std::string stranger = shops.marketplace().issue_session_token("别家小店:小王");
    shops.marketplace().apply_session_event(SimSessionEvent::end, shops.account(1));
    // ThreeShops keeps cookies for its own three accounts only, so the stranger's call is made by
    // hand.
    httplib::Client client("127.0.0.1", shops.marketplace().port());
    EXPECT_EQ(answer_of(client.Get(kService, {{"Cookie", stranger}})), Answer::login_page);
    EXPECT_EQ(shops.answer(2), Answer::usual);
}

TEST(ShopConditions, FirstLoginIsKeptPerShop)
{
    SimulatedMarketplace marketplace;
    marketplace.add_shop(sim_numbered_account(2));
    // No login has been made yet, so there is no time to return; the result tests as false.
    EXPECT_FALSE(marketplace.first_login(sim_numbered_account(1)));
    marketplace.issue_session_token(sim_numbered_account(2));
    // The login of shop 2 must not show up as one of shop 1.
    EXPECT_FALSE(marketplace.first_login(sim_numbered_account(1)));
    const auto second = marketplace.first_login(sim_numbered_account(2));
    ASSERT_TRUE(second);
    marketplace.issue_session_token(sim_numbered_account(1));
    const auto first = marketplace.first_login(sim_numbered_account(1));
    ASSERT_TRUE(first);
    // Not strictly greater, as both logins may fall on the same reading of the clock.
    EXPECT_GE(*first, *second);
    // The later login of shop 1 leaves the time kept for shop 2 as it was.
    EXPECT_EQ(marketplace.first_login(sim_numbered_account(2)), second);
    // Asked for every account, the answer is the earliest login, here that of shop 2, which came
    // before shop 1's.
    EXPECT_EQ(marketplace.sessions().first_login(sim_every_account), second);
}

// The control path with and without a shop: "shop=N" counts the shops as shop_accounts lists
// them.
TEST(ShopConditions, ControlPathEndsTheSessionsOfTheShopItNames)
{
    // Valid shop numbers are 1 to 3; without "shop" the event reaches all three. The rows with
    // status 400 expect three usual answers, so a bad number or an empty one must not fall back to
    // the whole marketplace, and an unknown event must change nothing.
    const struct
    {
        std::string query;
        int status;
        std::vector<Answer> answers; // of shops 1, 2 and 3 afterwards
    } cases[] = {
        {"event=end-session&shop=2", 200, {Answer::usual, Answer::login_page, Answer::usual}},
        {"event=refuse-session&shop=3", 200, {Answer::usual, Answer::usual, Answer::redirect}},
        {"event=end-session", 200, {Answer::login_page, Answer::login_page, Answer::login_page}},
        {"event=end-session&shop=4", 400, {Answer::usual, Answer::usual, Answer::usual}},
        {"event=end-session&shop=0", 400, {Answer::usual, Answer::usual, Answer::usual}},
        {"event=end-session&shop=two", 400, {Answer::usual, Answer::usual, Answer::usual}},
        {"event=end-session&shop=", 400, {Answer::usual, Answer::usual, Answer::usual}},
        {"event=forget&shop=2", 400, {Answer::usual, Answer::usual, Answer::usual}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Every case gets a new marketplace, because the events of the one before would otherwise
        // still hold.
        ThreeShops shops;
        httplib::Client client("127.0.0.1", shops.marketplace().port());
        const auto control = client.Post(("/sim/session?" + c.query).c_str(), "", "text/plain");
        ASSERT_TRUE(control);
        EXPECT_EQ(control->status, c.status);
        // Has to stand before the answers below, whose service calls are themselves recorded.
        EXPECT_TRUE(shops.marketplace().requests().empty());
        // The braces make the three calls run from left to right, and the outer parentheses keep
        // their commas from splitting the macro's arguments.
        EXPECT_EQ((std::vector<Answer>{shops.answer(1), shops.answer(2), shops.answer(3)}),
                  c.answers);
    }
}

// A fault set while the marketplace runs meets every later call, or the named shop's; "none" ends
// it. The controls apply in order.
TEST(ShopConditions, ControlPathSetsAndEndsAFault)
{
    const struct
    {
        std::vector<std::string> queries;
        int last_status;
        std::vector<Answer> answers; // of shops 1, 2 and 3 afterwards
    } cases[] = {
        {{"name=error-page"}, 200, {Answer::error_page, Answer::error_page, Answer::error_page}},
        {{"name=error-page&shop=2"}, 200, {Answer::usual, Answer::error_page, Answer::usual}},
        {{"name=error-page", "name=none"}, 200, {Answer::usual, Answer::usual, Answer::usual}},
        {{"name=error-page&shop=3", "name=none&shop=3"},
         200,
         {Answer::usual, Answer::usual, Answer::usual}},
        {{"name=melt"}, 400, {Answer::usual, Answer::usual, Answer::usual}},
        {{"name=error-page&shop=4"}, 400, {Answer::usual, Answer::usual, Answer::usual}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queries.back());
        ThreeShops shops;
        httplib::Client client("127.0.0.1", shops.marketplace().port());
        int last_status = 0;
        for (const std::string& query : c.queries) {
            const auto control = client.Post(("/sim/fault?" + query).c_str(), "", "text/plain");
            ASSERT_TRUE(control);
            last_status = control->status;
        }
        EXPECT_EQ(last_status, c.last_status);
        EXPECT_TRUE(shops.marketplace().requests().empty());
        EXPECT_EQ((std::vector<Answer>{shops.answer(1), shops.answer(2), shops.answer(3)}),
                  c.answers);
    }
}

// What each shop was granted, listed by shop in the marketplace's order, without being recorded.
TEST(ShopConditions, GrantsAreListedPerShop)
{
    ThreeShops shops;
    const long long coupon = shops.marketplace().shop(shops.account(2)).add_coupon({});
    for (const char* uv : {"visitor-a", "visitor-b"}) {
        SimVisitor visitor;
        visitor.uv = uv;
        shops.marketplace().shop(shops.account(2)).add_visitor(visitor);
        shops.send(2, coupon, uv);
    }
    const std::size_t requests = shops.marketplace().requests().size();
    httplib::Client client("127.0.0.1", shops.marketplace().port());
    const auto listed = client.Get("/sim/grants");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200);
    EXPECT_EQ(listed->body, "shop 1 " + shops.account(1) + " 0\nshop 2 " + shops.account(2) +
                                " 2\nshop 3 " + shops.account(3) + " 0\n");
    EXPECT_EQ(shops.marketplace().requests().size(), requests);
}

// New visitors come to every shop or to the one named, each a visitor the shop has not had.
TEST(ShopConditions, ControlPathBringsNewVisitors)
{
    const struct
    {
        std::string query;
        int status;
        std::vector<std::size_t> visitors; // of shops 1, 2 and 3 afterwards
    } cases[] = {
        {"count=4", 200, {4, 4, 4}},        {"count=3&shop=2", 200, {0, 3, 0}},
        {"count=0", 400, {0, 0, 0}},        {"count=many", 400, {0, 0, 0}},
        {"count=2&shop=5", 400, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        ThreeShops shops;
        httplib::Client client("127.0.0.1", shops.marketplace().port());
        for (int round = 0; round < 2; ++round) {
            const auto control =
                client.Post(("/sim/visitors?" + c.query).c_str(), "", "text/plain");
            ASSERT_TRUE(control);
            EXPECT_EQ(control->status, c.status);
        }
        EXPECT_TRUE(shops.marketplace().requests().empty());
        for (int number = 1; number <= 3; ++number) {
            const std::vector<SimVisitor> visitors =
                shops.marketplace().shop(shops.account(number)).visitors();
            EXPECT_EQ(visitors.size(), 2 * c.visitors[static_cast<std::size_t>(number - 1)]);
            std::set<std::string> uvs;
            for (const SimVisitor& visitor : visitors)
                uvs.insert(visitor.uv);
            EXPECT_EQ(uvs.size(), visitors.size());
        }
    }
}

} // namespace
