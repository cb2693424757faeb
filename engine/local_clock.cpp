/*
 * Reads the local time from a replaceable clock, or from the system clock when none is set.
 */
#include "engine/local_clock.h"

#include "engine/local_calendar.h"

#include <chrono>
#include <ctime>
#include <mutex>

namespace {

std::mutex clock_lock;
std::function<LocalDateTime()> fixed_clock;

LocalDateTime system_now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const std::tm parts = local_calendar(seconds);
    // The remainder within the second: 5123 ms since the epoch gives 123.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // std::tm counts years from 1900 and months from 0.
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,           parts.tm_hour,
            parts.tm_min,         parts.tm_sec,     static_cast<int>(millis)};
}

} // namespace

LocalDateTime local_now()
{
    std::function<LocalDateTime()> clock;
    {
        std::lock_guard guard(clock_lock);
        // Copied so that the clock runs outside the lock and may itself call set_local_clock.
        clock = fixed_clock;
    }
    return clock ? clock() : system_now();
}

void set_local_clock(std::function<LocalDateTime()> clock)
{
    std::lock_guard guard(clock_lock);
    fixed_clock = std::move(clock);
}
