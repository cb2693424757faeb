// Two shops' coupon refreshes side by side in one program: the first shop's service answers in
// 100 ms; the second shop's refresh is clicked as soon as the first shop's request has reached the
// marketplace, and its service answers in 900 ms, or stalls. Per case, 10 rounds; reported: the
// first shop's refresh, from its click until its list holds the reply and the refresh has ended,
// min/median/max, and the median as a ratio to the same refresh alone; goal at most 1.2 (a
// refresh that waited for the other shop's would take about 9 times as long).
// Exits 1 when a case misses its goal.

#include "bench/shops/shops_program.h"
#include "coupons/coupon_buttons.h"
#include "coupons/coupon_refresher.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 10;
constexpr auto kFirstLatency = std::chrono::milliseconds(100);
constexpr auto kSecondLatency = std::chrono::milliseconds(900);
constexpr double kRatioGoal = 1.2;
constexpr int kRoundLimitMs = 60000;
const std::string kCouponList = "/rest/coupon-toolkit/livecoupons";

std::size_t list_requests(SimulatedMarketplace& marketplace)
{
    return static_cast<std::size_t>(
        std::ranges::count(marketplace.requests(), kCouponList, &RecordedRequest::path));
}

struct Case
{
    const char* name;
    // The second shop's refresh runs beside the first's: answered late, or stalled.
    bool beside;
    bool stalled;
};

// The first shop's refresh in each round, in milliseconds; none when a round did not end.
std::optional<std::vector<double>> run_case(ShopsProgram& program, const Case& shops_case)
{
    SimulatedMarketplace& marketplace = program.marketplace();
    HeldShop& first = program.roster().shop(0);
    HeldShop& second = program.roster().shop(1);
    marketplace.set_latency(ShopsProgram::account(0), kFirstLatency);
    marketplace.set_latency(ShopsProgram::account(1), kSecondLatency);
    marketplace.set_fault(ShopsProgram::account(1),
                          shops_case.stalled ? SimFault::stalled_response : SimFault::none);
    std::vector<double> refreshes;
    for (int round = 0; round < kRounds; ++round) {
        marketplace.clear_requests();
        Clock::time_point ended;
        const QMetaObject::Connection watch = QObject::connect(
            &first.run().refresher(), &CouponRefresher::refreshing_changed, [&first, &ended] {
                if (!first.run().refresher().refreshing())
                    ended = Clock::now();
            });
        const Clock::time_point clicked = Clock::now();
        first.coupon_buttons().refresh_clicked();
        if (shops_case.beside) {
            if (!handle_events_until([&] { return list_requests(marketplace) == 1; },
                                     kRoundLimitMs))
                return std::nullopt;
            second.coupon_buttons().refresh_clicked();
        }
        const bool first_ended = handle_events_until(
            [&first] { return !first.run().refresher().refreshing(); }, kRoundLimitMs);
        QObject::disconnect(watch);
        if (!first_ended)
            return std::nullopt;
        refreshes.push_back(std::chrono::duration<double, std::milli>(ended - clicked).count());
        // The stalled refresh ends as a stop would end it, before the next round.
        if (shops_case.stalled)
            second.client().abort_exchanges();
        if (!handle_events_until([&second] { return !second.run().refresher().refreshing(); },
                                 kRoundLimitMs))
            return std::nullopt;
    }
    std::ranges::sort(refreshes);
    return refreshes;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ShopsProgram program(2, 0);
    if (!program.log_in_without_browser()) {
        std::printf("the coupon lists did not come\n");
        return 1;
    }
    const Case cases[] = {{"alone", false, false},
                          {"beside a 900 ms refresh", true, false},
                          {"beside a stalled refresh", true, true}};
    std::optional<double> alone;
    int missed = 0;
    for (const Case& shops_case : cases) {
        const auto refreshes = run_case(program, shops_case);
        if (!refreshes) {
            std::printf("  %-26s a round did not end\n", shops_case.name);
            ++missed;
            continue;
        }
        const double median = (*refreshes)[refreshes->size() / 2];
        if (!alone)
            alone = median;
        const double ratio = median / *alone;
        const bool met = ratio <= kRatioGoal;
        missed += met ? 0 : 1;
        std::printf("  %-26s first shop's refresh min %.0f median %.0f max %.0f ms; median / alone "
                    "%.2f (goal <= %.1f%s)\n",
                    shops_case.name, refreshes->front(), median, refreshes->back(), ratio,
                    kRatioGoal, met ? "" : ", missed");
    }
    std::printf("%d of %zu cases missed a goal\n", missed, std::size(cases));
    return missed == 0 ? 0 : 1;
}
