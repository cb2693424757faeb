// Times pooled send cycles against the simulated marketplace, with the send history recorded into
// a file in a temporary folder as in the program, and checks each figure against its goal. One line
// per case:
// - cycle: from the click on 自动发券 until the cycle it began has ended, on the steady clock.
// - floor: the time the pooled fetch cannot go below, its pages (the case's visitors in pages of
//   PAGE_SIZE, page_count_for) times the 500 ms by which it spaces the posts of its pages; the
//   cycle is shown as a ratio to it, with the sends, the rows and the sending rate from the first
//   row shown to the end. A stalled case is stopped and has none of these.
// - longest event gap per phase (the count request, the page fetch, the sending): the longest time
//   the window thread went without handling an event (a 1 ms timer's ticks), up to the end of the
//   cycle, each gap counted in the phase it ended in; goal at most 10 ms in every case and phase.
// - history written: how long after the cycle's end the send history's writer is done.
// Cases: a server latency of 0, 50 and 200 ms per request; a service that stalls from the first
// request of one phase on (the cycle is stopped 3 s into that phase); 1,000 visitors of whom none
// gets a send (every row goes to the history back to back); 1,000 visitors of whom nine in ten get
// one. Exits 1 when any figure misses its goal.

#include "app/program_wiring.h"
#include "bench/engine_gui/event_gap_meter.h"
#include "engine/heap_arenas.h"
#include "history/history_recorder.h"
#include "shop/http_transfer.h"
#include "shop/response_parsers.h"
#include "shop/visitor_list.h"
#include "tests/program_support/program_fixture.h"
#include "ui/text_bridge.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

enum Phase
{
    count_phase,
    fetch_phase,
    sending_phase,
    phase_count
};

const char* const kPhaseNames[] = {"count", "fetch", "sending"};

constexpr int kStallBeforeStopMs = 3000;
// The pooled fetch waits this long after posting a page before it posts the next.
constexpr int kPagePostSpacingMs = 500;
constexpr double kLongestGapGoalMs = 10.0;

// Which of the shop's visitors may get the coupon.
enum class Eligible
{
    half,        // cstatus 0, 1, 2, 3 in turn: every second one may
    none,        // every fifth may not get one (0), the others already hold it (2)
    nine_in_ten, // every tenth already holds it (2), the others may get one (1)
};

struct Scenario
{
    const char* name;
    int visitors;
    int latency_ms;
    std::optional<Phase> stalled; // the phase whose requests stall; the cycle is then stopped
    Eligible eligible = Eligible::half;
};

// The phase the cycle is in, as the window shows it: the count is shown once the count request
// has ended, and the run log announces the end of the fetch. Only the log added since the last
// look is read, so that looking costs the window thread the same however long the log grows.
class PhaseProbe final
{
  public:
    explicit PhaseProbe(ProgramFixture& program)
        : m_program(program), m_log_read(program.run_log().end())
    {}

    Phase current()
    {
        if (m_phase != sending_phase) {
            const std::string added = m_program.run_log().since(m_log_read);
            m_log_read += added.size();
            if (to_qstring(added).contains(QStringLiteral("本次刷新已完成")))
                m_phase = sending_phase;
            else if (m_program.control<QLabel>("透明标签_访客数")->text() !=
                     QStringLiteral("访客数：0"))
                m_phase = fetch_phase;
        }
        return m_phase;
    }

  private:
    ProgramFixture& m_program;
    std::size_t m_log_read;
    Phase m_phase = count_phase;
};

// The service calls of a cycle before the first one of `phase`: one count request, then a page
// request per page.
int calls_before(Phase phase, int visitors)
{
    switch (phase) {
    case count_phase:
        return 0;
    case fetch_phase:
        return 1;
    case sending_phase:
    case phase_count:
        break;
    }
    return 1 + page_count_for(visitors);
}

// The cstatus of visitor number `visitor`: whether the visitor may get the coupon (0 may not, 2
// already holds it, any other may).
int cstatus_of(int visitor, Eligible eligible)
{
    switch (eligible) {
    case Eligible::half:
        return (visitor - 1) % 4;
    case Eligible::none:
        return visitor % 5 == 0 ? 0 : 2;
    case Eligible::nine_in_ten:
        break;
    }
    return visitor % 10 == 0 ? 2 : 1;
}

// What the pooled fetch cannot go below: one spacing per page posted.
double floor_ms(int visitors)
{
    return page_count_for(visitors) * static_cast<double>(kPagePostSpacingMs);
}

// Runs one case and prints its line; false when a figure misses its goal.
bool run_scenario(const Scenario& scenario)
{
    // A stall is held for the platform's 30 s unless the stop ends it.
    ProgramFixture program({}, {2000, 30, 90000});
    QTemporaryDir history_folder;
    HistoryRecorder history(history_folder.filePath(QStringLiteral("history.sqlite")),
                            program.run_log());
    program.use_history(history);
    wire_history(program.window(), history);

    program.add_visitors(scenario.visitors, [&scenario](int visitor) {
        return cstatus_of(visitor, scenario.eligible);
    });
    program.fill_coupon_table();
    program.marketplace().clear_requests();
    program.marketplace().set_latency(std::chrono::milliseconds(scenario.latency_ms));

    PhaseProbe phase(program);
    if (scenario.stalled) {
        // From the phase's first request on, whenever the cycle reaches it.
        program.marketplace().set_fault(SimFault::stalled_response,
                                        calls_before(*scenario.stalled, scenario.visitors));
        // Clicked from a timer of its own: the meter's timer goes on ticking through the stop.
        std::optional<Clock::time_point> stall_start;
        program.click_when("按钮_停止发券", [&phase, &scenario, stall_start]() mutable {
            if (!stall_start && phase.current() == *scenario.stalled)
                stall_start = Clock::now();
            return stall_start &&
                   milliseconds_between(*stall_start, Clock::now()) > kStallBeforeStopMs;
        });
    }

    EventGapMeter meter([&phase] { return static_cast<int>(phase.current()); }, phase_count);
    Clock::time_point fetch_end{};
    auto* visitor_table = program.control<QTreeWidget>("超级列表框_旺旺信息");
    QObject::connect(visitor_table->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (fetch_end == Clock::time_point{})
            fetch_end = Clock::now();
    });
    const Clock::time_point start = Clock::now();
    meter.restart();
    program.click_and_await_cycle("按钮_自动发券");
    meter.finish();
    const Clock::time_point end = Clock::now();
    history.flush();
    const double flush_ms = milliseconds_between(end, Clock::now());

    const double cycle_ms = milliseconds_between(start, end);
    std::printf("%-32s cycle %6.0f ms", scenario.name, cycle_ms);
    if (!scenario.stalled) {
        const double floor = floor_ms(scenario.visitors);
        const auto sent = program.sends().size();
        const double send_ms = milliseconds_between(fetch_end, end);
        std::printf(" = %.3fx its %.0f ms floor; %zu sends, %d rows in %.1f ms = %.0f sends/s",
                    cycle_ms / floor, floor, sent, visitor_table->topLevelItemCount(), send_ms,
                    sent * 1000.0 / std::max(send_ms, 0.001));
    }
    bool met = true;
    std::printf("; longest event gap (goal <= %.0f ms):", kLongestGapGoalMs);
    for (int p = 0; p < phase_count; ++p) {
        // A phase that the cycle reached has seen a gap, however short.
        if (meter.longest_ms(p) == 0) {
            std::printf(" %s not reached", kPhaseNames[p]);
            continue;
        }
        const bool phase_met = meter.longest_ms(p) <= kLongestGapGoalMs;
        std::printf(" %s %.1f ms%s", kPhaseNames[p], meter.longest_ms(p),
                    phase_met ? "" : " MISSED");
        met = met && phase_met;
    }
    std::printf("; history written %.1f ms after the end\n", flush_ms);
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    use_one_heap_arena(); // as the program's main() does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Scenario scenarios[] = {
        {"100 visitors, 0 ms", 100, 0, {}},
        {"100 visitors, 0 ms", 100, 0, {}},
        {"20 visitors, 50 ms", 20, 50, {}},
        {"20 visitors, 200 ms", 20, 200, {}},
        {"stalled count", 20, 0, count_phase},
        {"stalled fetch", 20, 0, fetch_phase},
        {"stalled sending", 20, 0, sending_phase},
        {"1000 visitors, nothing sent", 1000, 0, {}, Eligible::none},
        {"1000 visitors, 9 in 10 sent", 1000, 0, {}, Eligible::nine_in_ten},
    };
    int missed = 0;
    for (const auto& scenario : scenarios)
        missed += run_scenario(scenario) ? 0 : 1;
    std::printf("%d of %zu cases missed a goal\n", missed, std::size(scenarios));
    return missed == 0 ? 0 : 1;
}
