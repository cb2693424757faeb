#include "shop/shop_client.h"
#include "shop/visitor_list.h"
#include "tests/support/marketplace_session.h"

#include <benchmark/benchmark.h>

namespace {

// A shop whose visitor pages are full and whose coupon never runs out, on loopback.
void fill_shop(SimShop& shop)
{
    shop.add_coupon({"基准券", 0, 5, "2015-01-30", "2015-02-06", 1'000'000'000, 301});
    for (int i = 0; i < 100; ++i) {
        shop.add_visitor({"uv" + std::to_string(i),
                          1,
                          0,
                          "杭州",
                          "搜索",
                          "10.0.0.1",
                          3,
                          "10:20:30",
                          "2015-01-30",
                          {"青禾有机大米 5kg", "手工红糖 500g"}});
    }
}

void BM_FetchVisitorPage(benchmark::State& state)
{
    MarketplaceSession session;
    fill_shop(session.marketplace().shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(session.client().fetch_visitor_page(3));
}
BENCHMARK(BM_FetchVisitorPage)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_SendCoupon(benchmark::State& state)
{
    MarketplaceSession session;
    fill_shop(session.marketplace().shop());
    // A visitor who already has the coupon: the service answers with its refusal each time,
    // so every iteration does the same work.
    session.marketplace().shop().add_visitor({"served", 2, 301, "", "", "", 1, "", "", {}});
    for (auto _ : state)
        benchmark::DoNotOptimize(session.client().send_coupon("301", "served"));
}
BENCHMARK(BM_SendCoupon)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
