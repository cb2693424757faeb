// Measures how responsive the window thread stays while the pool's waits run: a 1 ms repeating
// timer stands for window events, and the longest gap between two of its ticks is reported for
// pool_pause waiting for a 300 ms task, pool_destroy waiting for one, and pump_wait.

#include "bench/engine_gui/event_gap_meter.h"
#include "engine/pump_wait.h"
#include "engine/qt_window_events.h"
#include "engine/thread_pool.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int task_ms = 300;

void start_busy_task(int handle)
{
    pool_post(handle, [] { std::this_thread::sleep_for(std::chrono::milliseconds(task_ms)); });
    while (pool_executing(handle) == 0)
        std::this_thread::yield();
}

void report(const char* name, EventGapMeter& meter, const std::function<void()>& wait)
{
    meter.restart();
    const Clock::time_point start = Clock::now();
    wait();
    meter.finish();
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%-40s took %7.1f ms, %4d ticks, longest gap %6.2f ms\n", name, took, meter.ticks(),
                meter.longest_ms());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QtWindowEvents events;
    EventGapMeter meter;

    report("pump_wait(300)", meter, [] { pump_wait(task_ms); });

    const int handle = pool_create(events, 1, 1);
    start_busy_task(handle);
    report("pool_pause(wait 1) on a 300 ms task", meter, [&] { pool_pause(handle, 1); });

    pool_resume(handle);
    start_busy_task(handle);
    report("pool_destroy(mode 0) with a 300 ms task", meter, [&] { pool_destroy(handle, 0); });
    return 0;
}
