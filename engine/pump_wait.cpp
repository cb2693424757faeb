#include "engine/pump_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

namespace {

double unit_milliseconds(std::optional<int> unit)
{
    switch (unit.value_or(0)) {
    case 0:
        return 1;
    case 1:
        return 1000;
    case 2:
        return 60000;
    case 3:
        return 3600000;
    default:
        return *unit;
    }
}

// Runs a nested event loop until a single-shot timer ends it; false when something else ended
// the loop first (the application quitting).
bool run_event_loop_for(int milliseconds)
{
    QEventLoop loop;
    QTimer timer;
    bool fired = false;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        fired = true;
        loop.quit();
    });
    timer.start(milliseconds);
    loop.exec();
    return fired;
}

} // namespace

std::int64_t wait_milliseconds(int amount, std::optional<int> unit)
{
    const double total = static_cast<double>(amount) * unit_milliseconds(unit);
    return total > 0 ? static_cast<std::int64_t>(total) : 0;
}

bool pump_wait(int amount, std::optional<int> unit)
{
    std::int64_t remaining = wait_milliseconds(amount, unit);
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(remaining));
        return true;
    }
    // A timer runs at most INT_MAX ms, so a longer wait is made of several loops.
    do {
        const int slice = static_cast<int>(std::min<std::int64_t>(remaining, INT_MAX));
        if (!run_event_loop_for(slice))
            break;
        remaining -= slice;
    } while (remaining > 0);
    return true;
}
