// Reading one visitor page as the client does: ten visitor objects with auctionInfo arrays, about
// 8 KB of UTF-8 in a reply, its list brackets rewritten (as a local text), and the page parsed
// into records (the list found, each visitor's own members, nine fields, each a local text). Then the
// parsers alone on the hostile replies of 5 MB (hostile_replies.h), each read for its count and for
// its page; hostile_reply_bench times the client's whole path for them, conversion included.

#include "bench/shop/hostile_replies.h"
#include "shop/response_parsers.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

const char* const kCities[] = {"杭州", "上海", "北京", "广州", "成都"};
const char* const kTitles[] = {"夏季新款碎花连衣裙女装", "纯棉宽松白色衬衫", "高腰显瘦牛仔阔腿裤",
                               "真丝印花长袖衬衣"};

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

// The visitor list of the page.
std::string visitor_list_utf8()
{
    std::string list;
    for (int i = 0; i < 10; ++i)
        list += (i ? "," : "") + visitor_object(i);
    return list;
}

// A reply as the service writes it, with the total beside the list.
std::string visitor_reply_utf8()
{
    return "{\"data\":{\"cnt\":10,\"list\":[" + visitor_list_utf8() + "]}}";
}

void BM_VisitorPageParse(benchmark::State& state)
{
    const std::string reply = visitor_reply_utf8();
    state.counters["reply_bytes_utf8"] = static_cast<double>(reply.size());
    std::size_t visitors = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rewrite_list_brackets(reply));
        const auto records = parse_visitor_page(reply);
        visitors = records ? records->size() : 0;
        benchmark::DoNotOptimize(records);
    }
    state.counters["objects"] = static_cast<double>(visitors);
    if (visitors != 10)
        state.SkipWithError("the page did not yield ten visitors");
}
BENCHMARK(BM_VisitorPageParse)->Unit(benchmark::kMicrosecond);

void BM_HostileCount(benchmark::State& state)
{
    const std::string reply = hostile_reply(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse_visitor_count(reply));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_HostileCount)->DenseRange(0, kHostileReplyForms - 1)->Unit(benchmark::kMillisecond);

void BM_HostilePage(benchmark::State& state)
{
    const std::string reply = hostile_reply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rewrite_list_brackets(reply));
        benchmark::DoNotOptimize(parse_visitor_page(reply));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_HostilePage)->DenseRange(0, kHostileReplyForms - 1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
