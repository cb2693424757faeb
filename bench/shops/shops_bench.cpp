// Several shops in one program, each logged in to its own shop of one simulated marketplace with
// 100 visitors who may all get a coupon, their cycles due at once. Two rounds per case: 全部开始
// starts every shop, then, with every visitor made new, every shop's countdown comes due in the
// same moment. Per round:
// - the sends the marketplace granted in the shops measured.
// - cycle ÷ floor, min/median/max over the shops: from the moment the cycle came due (the click,
//   the countdown's last tick) until the cycle has ended and the countdown is armed again, as a
//   ratio to the floor of its pooled fetch (its pages, PAGE_SIZE visitors each, 500 ms apart, as
//   send_cycle_bench counts it); goal at most 1.02. With the shop whose cycle took longest, and
//   the sending after the fetch, min/median/max.
// - start, max over the shops: from the moment the cycle came due until it began; goal at most
//   2 s, which counts when one shop's service stalls (every request of that shop is held).
// - longest event gap: the longest time the window thread went without handling an event (a 1 ms
//   timer's ticks) during the round; goal at most 10 ms.
// Cases: 1, 3 and 10 shops; 3 and 10 shops of which the first one's service stalls. The window is
// shown, the first shop on its page (offscreen unless QT_QPA_PLATFORM says otherwise). Exits 1
// when any figure misses its goal.

#include "app/program_ending.h"
#include "app/shop_roster.h"
#include "bench/engine_gui/event_gap_meter.h"
#include "bench/shops/shops_program.h"
#include "engine/heap_arenas.h"
#include "shop/response_parsers.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kVisitorsPerShop = 100;
// The pooled fetch waits this long after posting a page before it posts the next.
constexpr int kPagePostSpacingMs = 500;
constexpr double kRatioGoal = 1.02;
constexpr double kStartGoalMs = 2000;
constexpr double kLongestGapGoalMs = 10.0;
// Far beyond a round of 100 visitors; a round that has not ended by then has missed its goals.
constexpr auto kRoundLimit = std::chrono::seconds(60);

double milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double floor_ms()
{
    return page_count_for(kVisitorsPerShop) * static_cast<double>(kPagePostSpacingMs);
}

// When each shop's cycle of the round began and ended: it ends as its countdown is armed again.
class CycleWatch final
{
  public:
    explicit CycleWatch(ShopRoster& roster) : m_times(static_cast<std::size_t>(roster.count()))
    {
        for (int index = 0; index < roster.count(); ++index) {
            ShopRun& run = roster.shop(index).run();
            Times& times = m_times[static_cast<std::size_t>(index)];
            QObject::connect(&run.cycle(), &SendCycle::began, &run, [&times] {
                if (!times.began)
                    times.began = Clock::now();
            });
            QObject::connect(&run.cycle(), &SendCycle::progress, &run,
                             [&times](CycleProgress progress) {
                                 if (progress.stage == ProgressStage::fetch &&
                                     progress.percent >= 100 && !times.fetched)
                                     times.fetched = Clock::now();
                             });
            QObject::connect(&run.countdown(), &Countdown::changed, &run, [&times, &run] {
                if (times.began && !times.ended && run.countdown().armed())
                    times.ended = Clock::now();
            });
        }
    }

    void restart(Clock::time_point due)
    {
        m_due = due;
        std::fill(m_times.begin(), m_times.end(), Times{});
    }

    bool ended(int index) const
    {
        return m_times[static_cast<std::size_t>(index)].ended.has_value();
    }
    std::optional<double> start_ms(int index) const
    {
        const auto& began = m_times[static_cast<std::size_t>(index)].began;
        return began ? std::optional(milliseconds_between(m_due, *began)) : std::nullopt;
    }
    // From the end of the fetch to the end of the cycle: the sending.
    std::optional<double> sending_ms(int index) const
    {
        const Times& times = m_times[static_cast<std::size_t>(index)];
        return times.fetched && times.ended
                   ? std::optional(milliseconds_between(*times.fetched, *times.ended))
                   : std::nullopt;
    }
    std::optional<double> cycle_ms(int index) const
    {
        const auto& ended = m_times[static_cast<std::size_t>(index)].ended;
        return ended ? std::optional(milliseconds_between(m_due, *ended)) : std::nullopt;
    }

  private:
    struct Times
    {
        std::optional<Clock::time_point> began;
        std::optional<Clock::time_point> fetched;
        std::optional<Clock::time_point> ended;
    };
    Clock::time_point m_due;
    std::vector<Times> m_times;
};

// Handles the window's events, looking every millisecond, until `done` holds or the limit passes:
// no sleep holds the window thread, so its gaps are the program's own.
bool await(const std::function<bool()>& done, std::chrono::milliseconds limit = kRoundLimit)
{
    const auto deadline = Clock::now() + limit;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || Clock::now() >= deadline)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return done();
}

struct Spread
{
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread_of(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

struct Case
{
    int shops;
    bool first_stalled;
};

// One round: `make_due` brings every shop's cycle due at once (the stalled one's excepted); the
// round ends when every other shop's cycle has ended. Prints the round's line; false on a miss.
bool run_round(const char* name, ShopsProgram& program, CycleWatch& watch,
               const std::vector<int>& measured, const std::function<void()>& make_due)
{
    EventGapMeter meter;
    // From the window's own loop, as a click or a tick comes.
    QTimer::singleShot(0, &program.window(), [&] {
        watch.restart(Clock::now());
        meter.restart();
        make_due();
    });
    const bool all_ended = await([&] {
        return std::all_of(measured.begin(), measured.end(),
                           [&watch](int index) { return watch.ended(index); });
    });
    meter.finish();

    std::vector<double> ratios;
    std::vector<double> starts;
    std::vector<double> sendings;
    // The shop whose cycle took longest, numbered from 1 as the simulator's accounts are.
    int slowest = 0;
    double slowest_ms = 0;
    for (int index : measured) {
        if (const auto cycle = watch.cycle_ms(index)) {
            ratios.push_back(*cycle / floor_ms());
            if (*cycle > slowest_ms) {
                slowest_ms = *cycle;
                slowest = index + 1;
            }
        }
        if (const auto start = watch.start_ms(index))
            starts.push_back(*start);
        if (const auto sending = watch.sending_ms(index))
            sendings.push_back(*sending);
    }
    std::size_t sends = 0;
    for (int index : measured)
        sends += program.marketplace().shop(ShopsProgram::account(index)).grants().size();
    const Spread ratio = spread_of(ratios);
    const Spread start = spread_of(starts);
    const Spread sending = spread_of(sendings);
    const bool ratio_met = all_ended && ratio.max <= kRatioGoal;
    const bool start_met = starts.size() == measured.size() && start.max <= kStartGoalMs;
    const bool gap_met = meter.longest_overall_ms() <= kLongestGapGoalMs;
    std::printf(
        "  %-16s %4zu sends; cycle/floor min %.3f median %.3f max %.3f (goal <= %.2f%s); "
        "slowest shop %d; sending after the fetch min %.0f median %.0f max %.0f ms; start "
        "max %.0f ms (goal <= %.0f ms%s); longest event gap %.1f ms (goal <= %.0f ms%s)%s\n",
        name, sends, ratio.min, ratio.median, ratio.max, kRatioGoal, ratio_met ? "" : " MISSED",
        slowest, sending.min, sending.median, sending.max, start.max, kStartGoalMs,
        start_met ? "" : " MISSED", meter.longest_overall_ms(), kLongestGapGoalMs,
        gap_met ? "" : " MISSED", all_ended ? "" : "; some cycles did not end");
    std::fflush(stdout);
    return ratio_met && start_met && gap_met;
}

bool run_case(const Case& shops_case)
{
    ShopsProgram program(shops_case.shops, kVisitorsPerShop);
    if (!program.log_in_without_browser()) {
        std::printf("%d shops: the coupon lists did not come\n", shops_case.shops);
        return false;
    }
    program.window().show();
    ShopRoster& roster = program.roster();
    std::vector<int> measured;
    for (int index = shops_case.first_stalled ? 1 : 0; index < roster.count(); ++index)
        measured.push_back(index);
    if (shops_case.first_stalled)
        program.marketplace().set_fault(ShopsProgram::account(0), SimFault::stalled_response);

    std::printf("%d shops%s, %d visitors each, floor %.0f ms\n", shops_case.shops,
                shops_case.first_stalled ? ", the first one stalled" : "", kVisitorsPerShop,
                floor_ms());
    CycleWatch watch(roster);
    bool met = run_round("全部开始", program, watch, measured, [&roster] { roster.start_all(); });
    // Every visitor may get the coupon again.
    program.renew_visitors();
    met = run_round("countdowns due", program, watch, measured,
                    [&roster, &measured] {
                        // The last second of every countdown, then its tick, in one go.
                        for (int index : measured) {
                            RunState& state = roster.shop(index).run().state();
                            state.countdown_elapsed =
                                static_cast<int>(state.frequency_minutes * 60) - 1;
                        }
                        for (int index : measured)
                            roster.shop(index).run().countdown_tick();
                    }) &&
          met;
    program.stop_all_and_settle();
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    use_one_heap_arena(); // as the program's main() does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Case cases[] = {{1, false}, {3, false}, {10, false}, {3, true}, {10, true}};
    int missed = 0;
    for (const auto& shops_case : cases)
        missed += run_case(shops_case) ? 0 : 1;
    std::printf("%d of %zu cases missed a goal\n", missed, std::size(cases));
    return missed == 0 ? 0 : 1;
}
