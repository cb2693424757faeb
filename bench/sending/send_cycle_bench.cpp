// Times pooled send cycles against the simulated marketplace and reports, per phase (the count
// request, the page fetch, the sending), the longest time the window thread went without
// handling an event. Scenarios: a server latency of 0, 50 and 200 ms per request, and a service
// that stalls in one phase (the cycle is stopped 3 s into that phase). Page posts are spaced
// 500 ms apart, so the 100-visitor cycle without latency cannot take less than about 5 s; it is
// reported as a ratio to that floor, with the sending rate.

#include "shop/http_transfer.h"
#include "tests/program_support/program_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>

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

struct Scenario
{
    const char* name;
    int visitors;
    int latency_ms;
    std::optional<Phase> stalled; // the phase whose requests stall; the cycle is then stopped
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

void run_scenario(const Scenario& scenario)
{
    ProgramFixture program;
    program.add_visitors(scenario.visitors);
    program.fill_coupon_table();
    program.marketplace().clear_requests();
    program.marketplace().set_latency(std::chrono::milliseconds(scenario.latency_ms));
    // A stall is held for the platform's 30 s unless the stop ends it.
    set_http_timeouts({2000, 30, 90000});

    std::array<double, phase_count> longest{};
    Phase phase = count_phase;
    std::optional<Clock::time_point> stall_start;
    Clock::time_point last_event = Clock::now();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        phase = current_phase(program);
        longest[phase] = std::max(longest[phase], milliseconds_between(last_event, now));
        last_event = now;
        if (scenario.stalled && phase == *scenario.stalled && !stall_start) {
            program.marketplace().set_fault(SimFault::stalled_response);
            stall_start = now;
        }
        if (stall_start && milliseconds_between(*stall_start, now) > 3000) {
            stall_start = Clock::time_point::max();
            // Clicked from its own event: a timer does not tick while its handler runs, so a
            // click made here would count the whole stop as a gap.
            QTimer::singleShot(0, [&program] { program.click("按钮_停止发券"); });
        }
    });
    ticker.start(1);

    Clock::time_point fetch_end{};
    QObject::connect(program.control<QTreeWidget>("超级列表框_旺旺信息")->model(),
                     &QAbstractItemModel::rowsInserted, [&] {
                         if (fetch_end == Clock::time_point{})
                             fetch_end = Clock::now();
                     });
    const Clock::time_point start = Clock::now();
    program.click("按钮_自动发券");
    const Clock::time_point end = Clock::now();
    ticker.stop();

    const double cycle_ms = milliseconds_between(start, end);
    std::printf("%-22s cycle %6.0f ms", scenario.name, cycle_ms);
    if (!scenario.stalled && scenario.latency_ms == 0) {
        const auto sent = program.sends().size();
        const double send_ms = milliseconds_between(fetch_end, end);
        std::printf(" = %.3fx the 5000 ms floor, %zu coupons in %.1f ms = %.0f/s", cycle_ms / 5000,
                    sent, send_ms, sent * 1000.0 / std::max(send_ms, 0.001));
    }
    std::printf("; longest event gap:");
    for (int p = 0; p < phase_count; ++p)
        std::printf(" %s %.1f ms", kPhaseNames[p], longest[p]);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Scenario scenarios[] = {
        {"100 visitors, 0 ms", 100, 0, {}},        {"100 visitors, 0 ms", 100, 0, {}},
        {"20 visitors, 50 ms", 20, 50, {}},        {"20 visitors, 200 ms", 20, 200, {}},
        {"stalled count", 20, 0, count_phase},     {"stalled fetch", 20, 0, fetch_phase},
        {"stalled sending", 20, 0, sending_phase},
    };
    for (const auto& scenario : scenarios)
        run_scenario(scenario);
    return 0;
}
