#include "shop/error_report.h"
#include "shop/local_literal.h"
#include "shop/response_parsers.h"
#include "shop/shop_settings.h"
#include "tests/shop/visitor_expectations.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The reading of the service's replies without a network: the same functions the shop client
// runs on each reply's body (UTF-8) as the service sends it.

namespace {

TEST(ReplyReading, CouponsAreReadFromTheCouponsArrayWhateverTheKeyOrder)
{
    const std::string reply =
        R"({"total":2, "coupons" : [ {"id":12,"name":"新客券","startfee":0,"discount":5,)"
        R"("start_time":"2015-01-01","end_time":"2015-02-01","left_num":30,)"
        R"("items":[{"id":99,"name":"不是券"}]},)"
        "\r\n"
        R"({"left_num":7,"end_time":"2015-03-01","start_time":"2015-02-01","discount":20,)"
        R"("startfee":199,"name":"满减券","id":34}]})";
    const auto parsed = parse_coupons(reply);
    ASSERT_TRUE(parsed);
    const std::vector<CouponRecord>& coupons = *parsed;
    ASSERT_EQ(coupons.size(), 2u);
    EXPECT_EQ(coupons[0].id, "12");
    EXPECT_EQ(coupons[0].name, local_literal("新客券"));
    EXPECT_EQ(coupons[0].condition, local_literal("无门槛-减5"));
    EXPECT_EQ(coupons[0].validity, local_literal("2015-01-01至2015-02-01"));
    EXPECT_EQ(coupons[0].left_num, "30");
    EXPECT_EQ(coupons[1].id, "34");
    EXPECT_EQ(coupons[1].name, local_literal("满减券"));
    EXPECT_EQ(coupons[1].condition, local_literal("满199-减20"));
    EXPECT_EQ(coupons[1].validity, local_literal("2015-02-01至2015-03-01"));
    EXPECT_EQ(coupons[1].left_num, "7");
}

TEST(ReplyReading, VisitorPageGivesEachVisitorItsOwnFields)
{
    const std::string reply =
        R"({"data":{"cnt":12,"uvs":[)"
        R"({"uv":"buyer-1","cstatus":0,"couponId":0,"locationName":"浙江杭州","refType":"搜索",)"
        R"("ip":"10.0.0.1","cnt":3,"logTime":"09:05:07","day":"2015-01-30",)"
        R"("auctionInfo":[{"uv":"商品","cnt":99,"ip":"x"}]},)"
        R"({"day":"2015-01-29","logTime":"23:59:59","cnt":1,"ip":"10.0.0.2","refType":"直通车",)"
        R"("locationName":"江苏苏州","couponId":77,"cstatus":1,"uv":"buyer-2"}]}})";
    const auto parsed = parse_visitor_page(reply);
    ASSERT_TRUE(parsed);
    const std::vector<VisitorRecord>& visitors = *parsed;
    ASSERT_EQ(visitors.size(), 2u);
    expect_visitor_fields(visitors[0], {"buyer-1", "0", "0", "浙江杭州", "搜索", "10.0.0.1", "3",
                                        "09:05:07 2015-01-30"});
    expect_visitor_fields(visitors[1], {"buyer-2", "1", "77", "江苏苏州", "直通车", "10.0.0.2", "1",
                                        "23:59:59 2015-01-29"});
    EXPECT_EQ(parse_visitor_count(reply), 12);
}

TEST(ReplyReading, VisitorCountAndTheRewrittenList)
{
    struct Case
    {
        const char* what;
        std::string reply;
        std::optional<int> count;
        std::string rewritten;
    };
    // A count needs a complete list beside it: without a list, or with one cut short, there is
    // none, even though cnt is readable. The visitor's own cnt of 9 must never be taken for the
    // total. Rewriting turns each bracket of the list into five dashes, and a cut list gets them
    // at its start alone.
    const Case cases[] = {
        {"count beside the list", R"({"cnt":25,"list":[{"uv":"a","cnt":9}]})", 25,
         R"({"cnt":25,"list":-----{"uv":"a","cnt":9}-----})"},
        {"count after the list", R"({"list":[{"uv":"a","cnt":9}],"cnt":31})", 31,
         R"({"list":-----{"uv":"a","cnt":9}-----,"cnt":31})"},
        {"a list cut short", R"({"cnt":25,"list":[{"uv":"a")", std::nullopt,
         R"({"cnt":25,"list":-----{"uv":"a")"},
        {"no list", R"({"cnt":25})", std::nullopt, R"({"cnt":25})"},
        {"the marker outside the list is ordinary text",
         R"({"cnt":2,"x":"-----","list":[{"uv":"a"}]})", 2,
         R"({"cnt":2,"x":"-----","list":-----{"uv":"a"}-----})"},
        {"a count beyond an int saturates", R"({"cnt":99999999999,"list":[{"uv":"a"}]})",
         2147483647, R"({"cnt":99999999999,"list":-----{"uv":"a"}-----})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_visitor_count(c.reply), c.count);
        EXPECT_EQ(rewrite_list_brackets(c.reply), c.rewritten);
    }
    // Pages are rounded up: one visitor already needs a page, and one more than PAGE_SIZE needs a
    // second.
    EXPECT_EQ(page_count_for(0), 0);
    EXPECT_EQ(page_count_for(1), 1);
    EXPECT_EQ(page_count_for(PAGE_SIZE), 1);
    EXPECT_EQ(page_count_for(PAGE_SIZE + 1), 2);
}

TEST(ReplyReading, CharactersWithBracketBytesInTheLocalCodePageAreReadWhole)
{
    // 嘯 (87 5B) and 塢 (89 5D) end in "[" and "]" in the local code page; 0x95 and 0x81 are not
    // UTF-8 and are replaced as any conversion replaces them, never ending the value.
    const std::string place = "北京市朝阳区";
    const std::string odd = "嘯\x95塢\x81";
    const std::string reply =
        R"({"list":[{"uv":")" + odd + R"(","locationName":")" + place + R"(","cnt":2}],"cnt":1})";
    const auto parsed = parse_visitor_page(reply);
    ASSERT_TRUE(parsed);
    const std::vector<VisitorRecord>& visitors = *parsed;
    ASSERT_EQ(visitors.size(), 1u);
    EXPECT_EQ(visitors[0].uv, utf8_to_local(odd));
    EXPECT_EQ(visitors[0].uv.find('\x95'), std::string::npos);
    EXPECT_EQ(visitors[0].locationName, local_literal("北京市朝阳区"));
    EXPECT_EQ(parse_visitor_count(reply), 1);
}

std::string utf8_of(const std::filesystem::path& path)
{
    // In C++20 u8string() returns char8_t text, which does not convert to std::string by itself,
    // so the bytes are copied one by one.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

std::filesystem::path path_of(const std::string& utf8)
{
    // Going through u8string makes the path read the bytes as UTF-8; a path made directly from a
    // std::string would use the system's narrow encoding on Windows.
    return std::u8string(utf8.begin(), utf8.end());
}

// The program gives the report's folders as UTF-8 and the report's name is Chinese: on Windows,
// where a narrow file name means the system's ANSI code page, both must still reach the file
// system as those characters.
TEST(ReplyReading, ErrorReportIsWrittenUnderChineseFolderNames)
{
    // The random suffix keeps test runs at the same time out of each other's folders.
    const auto base = std::filesystem::temp_directory_path() /
                      ("qinghe-report-test-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(base);
    const auto missing_program_folder = base / u8"没有的文件夹" / u8"程序";
    // Neither folder is created here, so the report can exist only if write_error_report creates
    // the user data folder itself. The program folder must still be missing afterwards.
    const auto user_data_folder = base / u8"用户数据";
    ShopSettings settings;
    settings.program_directory = utf8_of(missing_program_folder);
    settings.user_data_directory = utf8_of(user_data_folder);
    const std::string reply = local_literal(R"({"error":"系统繁忙"})");
    write_error_report(settings, reply);

    {
        // Binary mode keeps the bytes comparable with the reply. The enclosing block closes the
        // file before remove_all, since Windows does not normally delete a file that is still
        // open.
        std::ifstream file(user_data_folder / path_of(kErrorReportName), std::ios::binary);
        ASSERT_TRUE(file) << "no report under the Chinese folder and name";
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), reply);
    }
    EXPECT_FALSE(std::filesystem::exists(missing_program_folder));
    std::filesystem::remove_all(base);
}

} // namespace
