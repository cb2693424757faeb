/*
 * Reads the steady clock, so changing the system time cannot distort measured waits.
 */
#include "engine/tick_count.h"

#include <chrono>

std::int64_t tick_count()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
