#include "engine/window_events.h"
#include "shop/error_report.h"
#include "shop/local_literal.h"
#include "shop/response_parsers.h"
#include "shop/shop_client.h"
#include "shop/shop_settings.h"
#include "shop/visitor_list.h"
#include "tests/shop/visitor_expectations.h"
#include "tests/support/marketplace_session.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace {

// Counts and pages are both read from this path, so one canned reply serves either operation.
const std::string kVisitors = "/rest/uvinfo";

class VisitorOperationsTest : public ::testing::Test
{
  protected:
    SimulatedMarketplace& marketplace() { return m_session.marketplace(); }

    // Numbers the visitors from uv0 on every call, so a second call without clear_visitors in
    // between would repeat the same names. The status runs through 0 to 3: visitor 5 gets status 1
    // and the address 10.0.0.5.
    void add_visitors(int count)
    {
        for (int i = 0; i < count; ++i) {
            marketplace().shop().add_visitor({"uv" + std::to_string(i),
                                              i % 4,
                                              0,
                                              "杭州",
                                              "搜索",
                                              "10.0.0." + std::to_string(i),
                                              3,
                                              "10:20:30",
                                              "2015-01-30",
                                              {"大米", "红糖"}});
        }
    }

    // The folder is "program" for the usual place and "user-data" for the fallback. A report stays
    // on disk until the session's directory goes, so a check that none exists only makes sense
    // where no count has failed before.
    std::filesystem::path report_in(const std::string& folder) const
    {
        return m_session.directory() / folder / kErrorReportName;
    }

    // Reads in binary mode so that line breaks compare byte for byte. A file that cannot be opened
    // gives an empty text, not an error.
    static std::string file_text(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    MarketplaceSession m_session;
};

TEST_F(VisitorOperationsTest, CountTurnsTheShopsVisitorsIntoPages)
{
    // A page holds ten visitors and a started page counts as a whole one: 10 visitors fill one
    // page, 11 need two and 25 need three.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"}, {10, "1"}, {11, "2"}, {25, "3"}};
    for (const auto& [visitors, pages] : cases) {
        SCOPED_TRACE(visitors);
        // Without this the shop would keep the visitors of the earlier cases, and the third case
        // would see 21 instead of 11.
        marketplace().shop().clear_visitors();
        add_visitors(visitors);
        // An empty cookie passed by address is filled with the session's cookie, which the last
        // check of the loop relies on.
        std::string cookie;
        const auto counted = m_session.client().fetch_visitor_count(&cookie);
        ASSERT_TRUE(counted.ok());
        EXPECT_EQ(counted->total, visitors);
        EXPECT_EQ(std::to_string(counted->page_count), pages);
        EXPECT_TRUE(cookie == m_session.cookie());
    }
    EXPECT_EQ(marketplace().requests().back().query, "page=1&sid=0");
    EXPECT_FALSE(std::filesystem::exists(report_in("program")));
}

TEST_F(VisitorOperationsTest, CountIsReadOutsideTheList)
{
    // Each case holds a label, the reply, the expected total and the expected pages. The count
    // comes from the object closest around the list: with 99 outside and 7 beside the list, 7
    // wins. If no object around the list has one, a single count elsewhere is taken, such as 30,
    // but two equally far apart give 0. Counts inside the list never matter, and a quoted one is
    // not read as a number. A huge count is held at 2000, which makes 200 pages.
    const std::vector<std::tuple<const char*, const char*, int, const char*>> cases = {
        {"count after the list", R"({"data":{"list":[{"cnt":7}],"cnt":95}})", 95, "10"},
        {"count before the list", R"({"cnt":21,"list":[{"cnt":7},{"cnt":8}]})", 21, "3"},
        {"only visitors' counts", R"({"list":[{"uv":"a","cnt":7},{"uv":"b","cnt":4}]})", 0, "0"},
        {"a quoted count", R"({"list":[],"cnt":"25"})", 0, "0"},
        {"an empty list", R"({"data":{"list":[],"cnt":12}})", 12, "2"},
        {"a count too large", R"({"list":[],"cnt":99999999999})", 2000, "200"},
        {"items with a uv of their own before the visitor's",
         R"({"data":{"list":[{"auctionInfo":[{"uv":"INNER","cnt":3}],"uv":"a"}],"cnt":25}})", 25,
         "3"},
        {"the innermost count around the list", R"({"cnt":99,"data":{"list":[],"cnt":7}})", 7, "1"},
        {"a count beside the list's object", R"({"data":{"list":[]},"page":{"cnt":30}})", 30, "3"},
        {"two counts equally far from the list",
         R"({"data":{"list":[]},"a":{"cnt":1},"b":{"cnt":2}})", 0, "0"},
        // A shop without recent visitors, with other arrays beside its empty list.
        {"no visitors and lists of errors and warnings",
         R"({"data":{"list":[],"cnt":0},"errors":[],"warnings":[]})", 0, "0"},
        {"no visitors and no list", R"({"cnt":0})", 0, "0"},
        {"the marker outside the list", R"({"notice":"-----","list":[{"uv":"a"}],"cnt":1})", 1,
         "1"},
        {"blanks around every colon",
         R"({ "data" : { "list" : [ ] , "cnt" : 0 } , "errors" : [ ] })", 0, "0"},
        {"line breaks and spaces between tokens",
         "{\n  \"list\" : [\n    {\"uv\" : \"a\"},\n    {\"uv\":\"b\"}\n  ],\r\n  \"cnt\" :  2\n}",
         2, "1"},
    };
    for (const auto& [label, body, count, pages] : cases) {
        SCOPED_TRACE(label);
        // A new canned reply for the same path takes the place of the previous one.
        marketplace().set_canned_reply(kVisitors, body);
        const auto counted = m_session.client().fetch_visitor_count();
        ASSERT_TRUE(counted.ok());
        EXPECT_EQ(counted->total, count);
        EXPECT_EQ(std::to_string(counted->page_count), pages);
    }
    EXPECT_FALSE(std::filesystem::exists(report_in("program"))) << "a count leaves no report";
}

TEST_F(VisitorOperationsTest, CountFailureLeavesTheReportAndThePageCount)
{
    // Pairs a reply with the text expected in both the response and the report. Where one list can
    // be told apart, its outer brackets turn into markers: [{"uv":"a-----b"}] becomes
    // -----{"uv":"a-----b"}-----. Where it cannot, as with "a" and "b" side by side, the reply
    // stays as it came. A reply without a clear list still passes as an empty shop if its count is
    // a plain 0 and its arrays are empty; a 5, a quoted "0", a missing count or arrays with
    // visitors make it fail.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"cnt":5})", R"({"cnt":5})"},
        {"", ""},
        {R"({"list":[{"uv":"a-----b-----c"}],"cnt":5})",
         R"({"list":-----{"uv":"a-----b-----c"}-----,"cnt":5})"},
        {R"({"list":[{"uv":"a-----b"}],"cnt":5})",
         R"({"list":-----{"uv":"a-----b"}-----,"cnt":5})"},
        {R"({"a":[{"uv":"x"}],"b":[{"uv":"y"}],"cnt":2})",
         R"({"a":[{"uv":"x"}],"b":[{"uv":"y"}],"cnt":2})"},
        // A count of visitors that are nowhere, and counts that cannot be read.
        {R"({"data":{"list":[],"cnt":5},"errors":[],"warnings":[]})",
         R"({"data":{"list":[],"cnt":5},"errors":[],"warnings":[]})"},
        {R"({"data":{"list":[],"cnt":"0"},"errors":[],"warnings":[]})",
         R"({"data":{"list":[],"cnt":"0"},"errors":[],"warnings":[]})"},
        {R"({"data":{"list":[]},"errors":[],"warnings":[]})",
         R"({"data":{"list":[]},"errors":[],"warnings":[]})"},
        {R"({"a":[{"uv":"x"}],"b":[{"uv":"y"}],"cnt":0})",
         R"({"a":[{"uv":"x"}],"b":[{"uv":"y"}],"cnt":0})"},
        {"<html><body>上海</body></html>", "<html><body>上海</body></html>"},
    };
    for (const auto& [body, report] : cases) {
        SCOPED_TRACE(body);
        marketplace().set_canned_reply(kVisitors, body);
        std::string response;
        const auto counted = m_session.client().fetch_visitor_count(nullptr, &response);
        ASSERT_FALSE(counted.ok());
        // The expected text is converted first, because the response is handed back in the local
        // encoding and not in UTF-8.
        EXPECT_EQ(response, local_literal(report.c_str()));
        EXPECT_EQ(file_text(report_in("program")), local_literal(report.c_str()));
    }
}

TEST_F(VisitorOperationsTest, AFailedCountCarriesItsReasonToTheCallerAndTheReport)
{
    const ShopClient& client = m_session.client();

    marketplace().set_canned_reply(kVisitors, R"({"code":500,"message":"busy"})");
    auto counted = client.fetch_visitor_count();
    ASSERT_FALSE(counted.ok());
    EXPECT_EQ(counted.failure().kind, ShopFailureKind::unexpected_reply);
    // The status is part of the detail even at 200, which tells an odd reply from a refused one.
    EXPECT_EQ(counted.failure().detail, "HTTP 200, no visitor list in the reply");
    EXPECT_FALSE(counted.failure().no_reply());
    EXPECT_EQ(file_text(report_in("program")), R"({"code":500,"message":"busy"})")
        << "a reply is the report";

    // The login page in place of the service's reply: the session is no longer accepted.
    marketplace().set_canned_reply(kVisitors, "<html>请登录</html>");
    counted = client.fetch_visitor_count();
    ASSERT_FALSE(counted.ok());
    EXPECT_TRUE(counted.failure().logged_out());

    // An error status, whatever the reply holds.
    marketplace().clear_canned_replies();
    marketplace().set_fault(SimFault::error_page);
    counted = client.fetch_visitor_count();
    ASSERT_FALSE(counted.ok());
    EXPECT_EQ(counted.failure().kind, ShopFailureKind::http_status);
    EXPECT_EQ(counted.failure().status, 500);
    EXPECT_NE(file_text(report_in("program")).find("<html"), std::string::npos)
        << "the error page is the report";

    // The same client succeeds again once the fault is gone, so a failure leaves nothing behind
    // that blocks later calls.
    marketplace().set_fault(SimFault::none);
    EXPECT_TRUE(client.fetch_visitor_count().ok());

    // No reply at all: the report says why instead of being empty.
    marketplace().stop();
    counted = client.fetch_visitor_count();
    ASSERT_FALSE(counted.ok());
    EXPECT_EQ(counted.failure().kind, ShopFailureKind::unreachable);
    EXPECT_TRUE(counted.failure().no_reply());
    EXPECT_FALSE(counted.failure().detail.empty());
    EXPECT_EQ(file_text(report_in("program")), counted.failure().detail);
    // A different operation reports the same detail, since the reason comes from the connection
    // and not from the kind of call.
    const auto sent = client.send_coupon("1", "a");
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.failure().detail, counted.failure().detail);
    EXPECT_TRUE(sent.failure().no_reply());
}

TEST_F(VisitorOperationsTest, CountNeverComesFromAVisitor)
{
    using namespace std::string_literals;
    // Cut after a visitor's items: the last "]" of what is left closes an auctionInfo array.
    marketplace().set_canned_reply(
        kVisitors,
        R"({"data":{"list":[{"uv":"a","auctionInfo":[{"t":1}],"cnt":1},{"uv":"b","auctionInfo":[],"cnt":1)"
        "\0}],\"cnt\":12}}"s);
    // Taking that bracket for the end of the list would make the second visitor's "cnt":1 look
    // like the shop's total. The list counts as never closed, and the call fails instead.
    EXPECT_FALSE(m_session.client().fetch_visitor_count().ok());
    EXPECT_FALSE(m_session.client().fetch_visitor_page(1).ok()) << "a cut list yields no visitor";

    // The value does not fit a 32-bit integer, so it has to be limited while it is read; bounded
    // tells the caller that the total is a ceiling and not the shop's own number.
    marketplace().set_canned_reply(kVisitors, R"({"list":[],"cnt":99999999999})");
    auto counted = m_session.client().fetch_visitor_count();
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(counted->total, kMaxVisitorTotal);
    EXPECT_TRUE(counted->bounded);
    EXPECT_EQ(counted->page_count, kMaxVisitorPages);
    // The limit itself is still an exact count: 2000 gives the same total as the case above, but
    // without the bounded mark.
    marketplace().set_canned_reply(kVisitors, R"({"list":[],"cnt":2000})");
    counted = m_session.client().fetch_visitor_count();
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(counted->total, 2000);
    EXPECT_FALSE(counted->bounded);
}

TEST_F(VisitorOperationsTest, ReportKeepsTheFirst64KilobytesOfAHugeReply)
{
    marketplace().set_fault(SimFault::huge_body);
    const auto counted = m_session.client().fetch_visitor_count();
    ASSERT_FALSE(counted.ok());
    EXPECT_EQ(counted.failure().kind, ShopFailureKind::reply_too_large);
    const std::string report = file_text(report_in("program"));
    const std::string cut_line = "\r\n" + local_literal(kReportCutLine);
    // The size is asserted first because substr throws when its start lies beyond the end.
    // Expected are 65536 bytes of the reply, then a line break and the line that tells of the cut.
    ASSERT_EQ(report.size(), 64 * 1024 + cut_line.size());
    EXPECT_EQ(report.substr(0, 64 * 1024), std::string(64 * 1024, 'x'));
    EXPECT_EQ(report.substr(64 * 1024), cut_line);

    // Exactly the limit is kept whole.
    marketplace().set_fault(SimFault::none);
    // This text holds no list, so the count fails and writes a report. At 65536 bytes nothing is
    // cut, and the closing line must be absent.
    marketplace().set_canned_reply(kVisitors, std::string(64 * 1024, 'y'));
    m_session.client().fetch_visitor_count();
    EXPECT_EQ(file_text(report_in("program")), std::string(64 * 1024, 'y'));
}

TEST_F(VisitorOperationsTest, ReportFallsBackToTheUserDataDirectory)
{
    // Only this copy gets the unusable directory, so the session's own client keeps its settings.
    ShopSettings settings = m_session.settings();
    settings.program_directory = (m_session.directory() / "missing" / "folder").string();
    // A second client on the same session state: it is logged in like the first and differs only
    // in where it may write.
    const ShopClient client(m_session.session_state(), settings, no_window_events(),
                            kTestHttpTimeouts);
    marketplace().set_canned_reply(kVisitors, "no list");

    EXPECT_FALSE(client.fetch_visitor_count().ok());
    EXPECT_EQ(file_text(report_in("user-data")), "no list");
    // The fallback must not create the missing folders on its way.
    EXPECT_FALSE(std::filesystem::exists(settings.program_directory));
}

TEST_F(VisitorOperationsTest, PageAppendsTheShopsVisitors)
{
    // Thirteen visitors split into a full page of ten and a second page of three.
    add_visitors(13);
    std::string response;
    // Page 0 is raised to 1, as the recorded query shows.
    std::vector<VisitorRecord> visitors =
        m_session.client().fetch_visitor_page(0, nullptr, &response).value();
    EXPECT_EQ(visitors.size(), 10u);
    EXPECT_EQ(marketplace().requests().back().query, "page=1&sid=0");
    EXPECT_NE(response.find("\"list\":-----{"), std::string::npos) << "the list is rewritten";
    const auto second = m_session.client().fetch_visitor_page(2).value();
    EXPECT_EQ(second.size(), 3u);
    visitors.insert(visitors.end(), second.begin(), second.end());
    // A page beyond the end is a success with no visitors, not a failure, so value() may be called
    // on it.
    EXPECT_TRUE(m_session.client().fetch_visitor_page(3).value().empty()) << "past the last page";

    ASSERT_EQ(visitors.size(), 13u);
    // The thirteenth visitor is uv12, and its status is 12 % 4 = 0. Numbers arrive in the record
    // as text, and time_text joins the time and the day with a blank.
    const VisitorRecord last = visitors[12];
    EXPECT_EQ(last.uv, "uv12");
    EXPECT_EQ(last.cstatus, "0");
    EXPECT_EQ(last.couponId, "0");
    EXPECT_EQ(last.locationName, local_literal("杭州"));
    EXPECT_EQ(last.refType, local_literal("搜索"));
    EXPECT_EQ(last.ip, "10.0.0.12");
    EXPECT_EQ(last.cnt, "3");
    EXPECT_EQ(last.time_text, "10:20:30 2015-01-30");
    EXPECT_EQ(visitors[0].uv, "uv0");
}

TEST_F(VisitorOperationsTest, PageParsesVisitorObjects)
{
    struct Case
    {
        const char* label;
        const char* body;
        std::vector<VisitorRecord> expected; // UTF-8
        bool listed = true;                  // false: the reply holds no list to read
    };
    // An expected record lists uv, cstatus, couponId, locationName, refType, ip, cnt and
    // time_text. A missing or null value leaves its field empty, and so does a quoted number:
    // "cstatus":"1" gives "" where 1 gives "1". The blank between time and day is always there, so
    // a visitor with neither has " ". Keys match in any case, and values inside auctionInfo never
    // reach the visitor, even when they come first.
    const std::vector<Case> cases = {
        {"three visitors in order",
         R"({"data":{"list":[{"uv":"a","cstatus":1},{"uv":"b","cstatus":2},{"uv":"c","cstatus":0}],"cnt":3}})",
         {{"a", "1", "", "", "", "", "", " "},
          {"b", "2", "", "", "", "", "", " "},
          {"c", "0", "", "", "", "", "", " "}}},
        {"items viewed stay out of the record",
         R"({"list":[{"uv":"a","auctionInfo":[{"ip":"9.9.9.9","cnt":5},{"uv":"x","cnt":6}],"cnt":2,"ip":"1.1.1.1"}],"cnt":1})",
         {{"a", "", "", "", "", "1.1.1.1", "2", " "}}},
        {"items viewed at the end of the last visitor",
         R"({"list":[{"uv":"a"},{"uv":"b","auctionInfo":[{"title":"红糖"}]}]})",
         {{"a", "", "", "", "", "", "", " "}, {"b", "", "", "", "", "", "", " "}}},
        {"missing, quoted and null values",
         R"({"list":[{"uv":"a","cstatus":"1","couponId":null,"locationName":"北京","logTime":"10:20:30","day":"2015-01-30"}]})",
         {{"a", "", "", "北京", "", "", "", "10:20:30 2015-01-30"}}},
        {"keys in any case",
         R"({"list":[{"UV":"a","CStatus":3,"REFTYPE":"搜索"}]})",
         {{"a", "3", "", "", "搜索", "", "", " "}}},
        {"an empty list", R"({"list":[],"cnt":0})", {}},
        {"no visitors beside lists of errors and warnings",
         R"({"data":{"list":[],"cnt":0},"errors":[],"warnings":[]})",
         {}},
        {"the marker outside the list",
         R"({"notice":"-----","list":[{"uv":"a"}],"cnt":1})",
         {{"a", "", "", "", "", "", "", " "}}},
        {"the marker inside the list", R"({"list":[{"uv":"a-----b"}],"cnt":1})", {}, false},
        {"no list", R"({"message":"busy"})", {}, false},
        {"a line feed inside the list",
         "{\"list\":[{\"uv\":\"a\"},\n{\"uv\":\"b\"}]}",
         {{"a", "", "", "", "", "", "", " "}, {"b", "", "", "", "", "", "", " "}}},
        {"items with a uv of their own before the visitor's",
         R"({"data":{"list":[{"auctionInfo":[{"uv":"INNER"}],"cstatus":1,"uv":"a"},{"auctionInfo":[{"uv":"x"},{"uv":"y"}],"uv":"b"}],"cnt":2}})",
         {{"a", "1", "", "", "", "", "", " "}, {"b", "", "", "", "", "", "", " "}}},
        {"spaces around colons",
         R"({"list":[{"uv" : "a", "cstatus" :  1, "day":"2015-01-30" }]})",
         {{"a", "1", "", "", "", "", "", " 2015-01-30"}}},
        {"two lists equally shallow", R"({"a":[{"uv":"x"}],"b":[{"uv":"y"}]})", {}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        marketplace().set_canned_reply(kVisitors, test.body);
        const auto page = m_session.client().fetch_visitor_page(1);
        // An empty list and an unreadable one both yield no visitors; only ok() tells them apart.
        ASSERT_EQ(page.ok(), test.listed);
        if (!page) {
            EXPECT_EQ(page.failure().kind, ShopFailureKind::unexpected_reply);
            continue;
        }
        // The sizes must agree before the loop, which uses the same index for both lists.
        ASSERT_EQ(page->size(), test.expected.size());
        for (std::size_t i = 0; i < page->size(); ++i)
            expect_visitor_fields((*page)[i], test.expected[i]);
    }
    EXPECT_FALSE(std::filesystem::exists(report_in("program"))) << "pages write no report";
}

TEST_F(VisitorOperationsTest, PagesFetchedFromSeveralThreadsLeaveEveryRecordOnce)
{
    add_visitors(100);
    // Sized before any thread starts, so the references handed out below stay valid. Each thread
    // appends to its own element, and no lock is needed.
    std::vector<std::vector<VisitorRecord>> read(5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 5; ++t) {
        // The number t is captured by value, since the loop changes it while the threads run.
        threads.emplace_back([this, t, &visitors = read[static_cast<std::size_t>(t)]] {
            // Thread 0 reads pages 1 and 2, thread 4 pages 9 and 10; together they cover the ten
            // pages of 100 visitors without overlap.
            for (const int page : {2 * t + 1, 2 * t + 2}) {
                const auto read_page = m_session.client().fetch_visitor_page(page).value();
                visitors.insert(visitors.end(), read_page.begin(), read_page.end());
            }
        });
    }
    // All threads must have ended before the lists are read.
    for (auto& thread : threads)
        thread.join();

    std::set<std::string> uvs;
    std::size_t total = 0;
    for (const auto& visitors : read) {
        total += visitors.size();
        for (const VisitorRecord& visitor : visitors)
            uvs.insert(visitor.uv);
    }
    // Both numbers are needed: the total alone would miss one record read twice in place of
    // another, and the set alone would hide a surplus copy.
    ASSERT_EQ(total, 100u);
    EXPECT_EQ(uvs.size(), 100u);
}

// The count writes its report on the thread that asked for it, before it returns: the cycle asks
// off the window thread, so a busy disk holds no window.
TEST(VisitorCountReportTest, AFailedCountWritesItsReportOnTheThreadThatAsked)
{
    MarketplaceSession session(no_window_events());
    const std::filesystem::path report = session.directory() / "program" / kErrorReportName;
    session.marketplace().set_fault(SimFault::error_page);
    ASSERT_FALSE(std::filesystem::exists(report));
    bool failed = false;
    bool written_on_return = false;
    std::thread away([&] {
        failed = !session.client().fetch_visitor_count().ok();
        written_on_return = std::filesystem::exists(report);
    });
    away.join();
    EXPECT_TRUE(failed);
    EXPECT_TRUE(written_on_return);
}

} // namespace
