// Times one pooled send cycle over 100 visitors (10 pages) against the simulated marketplace with
// no added latency. Page posts are spaced 500 ms apart, so the fetch cannot take less than about
// 5 s; the cycle is reported as a ratio to that floor, with the sending rate and the longest time
// the window thread went without handling an event while the pages were fetched.

#include "bench/engine_gui/event_gap_meter.h"
#include "tests/program_support/program_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = EventGapMeter::Clock;

double milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr int kVisitors = 100;
constexpr int kRuns = 3;
constexpr double kFetchFloorMs = 5000.0;

void run_once(int run)
{
    ProgramFixture program;
    program.add_visitors(kVisitors);
    program.fill_coupon_table();
    program.marketplace().clear_requests();
    // The run log announces the end of the fetch before the first coupon is sent.
    EventGapMeter fetch_gaps;
    Clock::time_point fetch_end{};
    auto* log = program.control<QPlainTextEdit>("超级编辑框_日志");
    QObject::connect(log, &QPlainTextEdit::textChanged, [&] {
        if (fetch_end == Clock::time_point{} &&
            program.log_added().contains(QStringLiteral("本次刷新已完成"))) {
            fetch_gaps.finish();
            fetch_end = Clock::now();
        }
    });

    fetch_gaps.restart();
    const Clock::time_point start = Clock::now();
    program.click("按钮_自动发券");
    const Clock::time_point end = Clock::now();

    const auto sent = program.sends().size();
    const int rows = program.control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount();
    const double cycle_ms = milliseconds_between(start, end);
    const double send_ms = milliseconds_between(fetch_end, end);
    std::printf("run %d: %d rows, cycle %.0f ms = %.3f x the %.0f ms floor; fetch %.0f ms; "
                "%zu coupons in %.1f ms = %.0f per second; longest event gap in the fetch %.1f "
                "ms\n",
                run, rows, cycle_ms, cycle_ms / kFetchFloorMs, kFetchFloorMs, cycle_ms - send_ms,
                sent, send_ms, sent * 1000.0 / std::max(send_ms, 0.001), fetch_gaps.longest_ms());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    for (int run = 1; run <= kRuns; ++run)
        run_once(run);
    return 0;
}
