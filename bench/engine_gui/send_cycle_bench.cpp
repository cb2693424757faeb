// Times one pooled send cycle over 100 visitors (10 pages) against the simulated marketplace with
// no added latency. Page posts are spaced 500 ms apart, so the fetch cannot take less than about
// 5 s; the cycle is reported as a ratio to that floor, with the sending rate and the longest time
// the window thread went without handling an event while the pages were fetched.

#include "tests/program_support/program_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

constexpr int kVisitors = 100;
constexpr int kRuns = 3;
constexpr double kFetchFloorMs = 5000.0;

// A 1 ms timer stands for window events; its gaps are counted until the fetch has finished,
// which the run log announces before the first coupon is sent.
class FetchGapMeter final
{
  public:
    // `log_added` gives the run log's lines since the cycle started.
    FetchGapMeter(QPlainTextEdit* log, std::function<QString()> log_added)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note_event(); });
        QObject::connect(log, &QPlainTextEdit::textChanged, [this, log_added] {
            if (!m_fetch_end && log_added().contains(QStringLiteral("本次刷新已完成"))) {
                note_event();
                m_fetch_end = true;
                m_fetch_end_time = Clock::now();
            }
        });
        m_timer.start(1);
    }

    double longest_gap_ms() const { return m_longest_ms; }
    Clock::time_point fetch_end_time() const { return m_fetch_end_time; }

  private:
    void note_event()
    {
        const Clock::time_point now = Clock::now();
        if (!m_fetch_end)
            m_longest_ms = std::max(m_longest_ms, milliseconds_between(m_last, now));
        m_last = now;
    }

    QTimer m_timer;
    Clock::time_point m_last = Clock::now();
    Clock::time_point m_fetch_end_time{};
    double m_longest_ms = 0;
    bool m_fetch_end = false;
};

void run_once(int run)
{
    ProgramFixture program;
    program.add_visitors(kVisitors);
    program.fill_coupon_table();
    program.marketplace().clear_requests();
    FetchGapMeter meter(program.control<QPlainTextEdit>("超级编辑框_日志"),
                        [&program] { return program.log_added(); });

    const Clock::time_point start = Clock::now();
    program.click("按钮_自动发券");
    const Clock::time_point end = Clock::now();

    const auto sent = program.sends().size();
    const int rows = program.control<QTreeWidget>("超级列表框_旺旺信息")->topLevelItemCount();
    const double cycle_ms = milliseconds_between(start, end);
    const double send_ms = milliseconds_between(meter.fetch_end_time(), end);
    std::printf("run %d: %d rows, cycle %.0f ms = %.3f x the %.0f ms floor; fetch %.0f ms; "
                "%zu coupons in %.1f ms = %.0f per second; longest event gap in the fetch %.1f "
                "ms\n",
                run, rows, cycle_ms, cycle_ms / kFetchFloorMs, kFetchFloorMs, cycle_ms - send_ms,
                sent, send_ms, sent * 1000.0 / std::max(send_ms, 0.001), meter.longest_gap_ms());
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
