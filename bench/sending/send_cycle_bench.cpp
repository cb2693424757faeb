// Times pooled send cycles against the simulated marketplace, with the send history recorded into
// a file in a temporary folder as in the program, and reports per phase (the count request, the
// page fetch, the sending) the longest time the window thread went without handling an event, up
// to the end of the cycle. Scenarios: a server latency of 0, 50 and 200 ms per request; a service
// that stalls from the first request of one phase on (the cycle is stopped 3 s into that phase);
// and 1,000 visitors of whom none gets a send, every one already holding the coupon or not
// eligible, so that every row goes to the history back to back. Page posts are spaced 500 ms
// apart, so the 100-visitor cycle without latency cannot take less than about 5 s; it is reported
// as a ratio to that floor, with the sending rate.

#include "app/program_wiring.h"
#include "bench/engine_gui/event_gap_meter.h"
#include "history/history_recorder.h"
#include "shop/http_transfer.h"
#include "shop/response_parsers.h"
#include "tests/program_support/program_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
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

struct Scenario
{
    const char* name;
    int visitors;
    int latency_ms;
    std::optional<Phase> stalled; // the phase whose requests stall; the cycle is then stopped
    // Every visitor already holds the coupon or may not get one: no send goes out.
    bool nothing_sent = false;
};

// The phase the cycle is in, as the window shows it: the count is shown once the count request
// has ended, and the run log announces the end of the fetch.
Phase current_phase(ProgramFixture& program)
{
    if (program.log_added().contains(QStringLiteral("本次刷新已完成")))
        return sending_phase;
    if (program.control<QLabel>("透明标签_访客数")->text() != QStringLiteral("访客数：0"))
        return fetch_phase;
    return count_phase;
}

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

// Visitors uv1, uv2, ... who all show a status that sends nothing: every fifth may not get a
// coupon (不可发券), the others already hold it (已发券).
void add_visitors_sent_nothing(ProgramFixture& program, int count)
{
    for (int i = 1; i <= count; ++i) {
        SimVisitor visitor;
        visitor.uv = "uv" + std::to_string(i);
        visitor.cstatus = i % 5 == 0 ? 0 : 2;
        visitor.location_name = "杭州";
        visitor.log_time = "10:20:" + std::to_string(10 + i % 50);
        visitor.day = "2015-01-30";
        visitor.viewed_items = {"连衣裙", "衬衫"};
        program.marketplace().shop().add_visitor(visitor);
    }
}

void run_scenario(const Scenario& scenario)
{
    // A stall is held for the platform's 30 s unless the stop ends it.
    ProgramFixture program({}, {2000, 30, 90000});
    QTemporaryDir history_folder;
    HistoryRecorder history(history_folder.filePath(QStringLiteral("history.sqlite")),
                            program.run_log());
    program.use_history(history);
    wire_history(program.window(), history);

    if (scenario.nothing_sent)
        add_visitors_sent_nothing(program, scenario.visitors);
    else
        program.add_visitors(scenario.visitors);
    program.fill_coupon_table();
    program.marketplace().clear_requests();
    program.marketplace().set_latency(std::chrono::milliseconds(scenario.latency_ms));

    if (scenario.stalled) {
        // From the phase's first request on, whenever the cycle reaches it.
        program.marketplace().set_fault(SimFault::stalled_response,
                                        calls_before(*scenario.stalled, scenario.visitors));
        // Clicked from a timer of its own: the meter's timer goes on ticking through the stop.
        std::optional<Clock::time_point> stall_start;
        program.click_when("按钮_停止发券", [&program, &scenario, stall_start]() mutable {
            if (!stall_start && current_phase(program) == *scenario.stalled)
                stall_start = Clock::now();
            return stall_start &&
                   milliseconds_between(*stall_start, Clock::now()) > kStallBeforeStopMs;
        });
    }

    EventGapMeter meter([&program] { return static_cast<int>(current_phase(program)); },
                        phase_count);
    Clock::time_point fetch_end{};
    QObject::connect(program.control<QTreeWidget>("超级列表框_旺旺信息")->model(),
                     &QAbstractItemModel::rowsInserted, [&] {
                         if (fetch_end == Clock::time_point{})
                             fetch_end = Clock::now();
                     });
    const Clock::time_point start = Clock::now();
    meter.restart();
    program.click("按钮_自动发券");
    meter.finish();
    const Clock::time_point end = Clock::now();
    history.flush();
    const double flush_ms = milliseconds_between(end, Clock::now());

    const double cycle_ms = milliseconds_between(start, end);
    std::printf("%-30s cycle %6.0f ms", scenario.name, cycle_ms);
    if (!scenario.stalled && scenario.latency_ms == 0 && !scenario.nothing_sent) {
        const auto sent = program.sends().size();
        const double send_ms = milliseconds_between(fetch_end, end);
        std::printf(" = %.3fx the 5000 ms floor, %zu coupons in %.1f ms = %.0f/s", cycle_ms / 5000,
                    sent, send_ms, sent * 1000.0 / std::max(send_ms, 0.001));
    }
    if (scenario.nothing_sent)
        std::printf(", %zu sends, %d rows in %.1f ms", program.sends().size(),
                    program.control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount(),
                    milliseconds_between(fetch_end, end));
    std::printf("; longest event gap:");
    for (int p = 0; p < phase_count; ++p)
        std::printf(" %s %.1f ms", kPhaseNames[p], meter.longest_ms(p));
    std::printf("; history written %.1f ms after the end\n", flush_ms);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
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
        {"1000 visitors, nothing sent", 1000, 0, {}, true},
    };
    for (const auto& scenario : scenarios)
        run_scenario(scenario);
    return 0;
}
