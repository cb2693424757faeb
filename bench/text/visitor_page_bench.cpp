// The matcher's share of reading one visitor page: ten visitor objects with auctionInfo arrays,
// about 8 KB of UTF-8, searched as the page needs it: the auctionInfo arrays found and removed,
// one list search for the objects, then nine field searches per object.

#include "text/code_page.h"
#include "text/regex_matcher.h"
#include "text/text_extract.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

const char* const kCities[] = {"杭州", "上海", "北京", "广州", "成都"};
const char* const kTitles[] = {"夏季新款碎花连衣裙女装", "纯棉宽松白色衬衫", "高腰显瘦牛仔阔腿裤",
                               "真丝印花长袖衬衣"};

// One visitor as JSON, with five items nested in auctionInfo. The values vary with the index, so
// the objects differ: index 3 gives uv1003, cstatus 3 and logTime 10:20:13.
std::string visitor_object(int index)
{
    std::string items;
    for (int i = 0; i < 5; ++i) {
        items += std::string(i ? "," : "") + "{\"auctionId\":" + std::to_string(520000 + i) +
                 ",\"title\":\"" + kTitles[(index + i) % 4] +
                 "\",\"price\":\"129.00\",\"picUrl\":\"//img.example/item/" +
                 std::to_string(index * 10 + i) + ".jpg\",\"stayTime\":" + std::to_string(30 + i) +
                 "}";
    }
    return "{\"uv\":\"uv" + std::to_string(1000 + index) +
           "\",\"cstatus\":" + std::to_string(index % 4) + ",\"couponId\":0,\"locationName\":\"" +
           kCities[index % 5] + "\",\"refType\":\"搜索\",\"auctionInfo\":[" + items +
           "],\"ip\":\"10.0.0." + std::to_string(index) +
           "\",\"cnt\":" + std::to_string(index + 1) +
           ",\"logTime\":\"10:20:" + std::to_string(10 + index) + "\",\"day\":\"2015-01-30\"}";
}

// The page's visitor list, as the client cuts it out of the reply before searching it.
std::string visitor_list_utf8()
{
    std::string list;
    for (int i = 0; i < 10; ++i)
        list += (i ? "," : "") + visitor_object(i);
    return list;
}

// The nine patterns in the local code page, built on the first call and kept, so later passes pay
// for the searches alone. #引号 stands where the page has a double quote.
const std::vector<std::string>& field_patterns()
{
    static const std::vector<std::string> patterns = [] {
        std::vector<std::string> local;
        for (const char* field : {"uv", "locationName", "refType", "ip", "logTime", "day"})
            local.push_back(utf8_to_local(std::string("#引号") + field + "#引号:#引号(.*?)#引号"));
        // These values are bare digits in the page, without quotes around them, so they need a
        // pattern of their own.
        for (const char* field : {"cstatus", "couponId", "cnt"})
            local.push_back(utf8_to_local(std::string("#引号") + field + "#引号:(\\d{0,})"));
        return local;
    }();
    return patterns;
}

void BM_VisitorPageParse(benchmark::State& state)
{
    // Converted before the loop, so the time measured leaves the code page conversion out.
    const std::string page = utf8_to_local(visitor_list_utf8());
    const std::string auction_info = utf8_to_local("#引号auctionInfo#引号:\\[\\{.*?\\}\\]");
    state.counters["list_bytes_utf8"] = static_cast<double>(visitor_list_utf8().size());
    int fields_found = 0;
    for (auto _ : state) {
        // Each pass needs a fresh copy, because removing the arrays changes the list.
        std::string list = page;
        RegexMatcher objects;
        objects.search(auction_info, list, false, true, true, true);
        for (int i = objects.match_count(); i >= 1; --i)
            remove_all(list, objects.match_text(i));
        // This works only after the arrays are gone: the lazy match stops at the first closing
        // brace, which would otherwise be that of the first auctionInfo item, cutting off ip, cnt,
        // logTime and day.
        objects.search("\\{.*?\\}", list);
        RegexMatcher fields;
        // Counted anew in each pass, so the check after the loop sees the last pass alone.
        fields_found = 0;
        for (int j = 1; j <= objects.match_count(); ++j) {
            const std::string object = objects.match_text(j);
            for (const std::string& pattern : field_patterns()) {
                fields.search(pattern, object, false, true, true, true);
                fields_found += fields.match_count();
                // Reading the captured text is part of the work measured; without this the unused
                // result could be optimized away.
                benchmark::DoNotOptimize(fields.group_text(1, 1));
            }
        }
    }
    state.counters["objects"] = 10;
    // Ten objects with nine fields each give 90 matches. Any other count means that a search went
    // wrong and the timing says nothing.
    if (fields_found != 90)
        state.SkipWithError("the page did not yield nine fields of ten visitors");
}
BENCHMARK(BM_VisitorPageParse)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
