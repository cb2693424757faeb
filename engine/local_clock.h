#pragma once

#include <functional>

// The local date and time as the program reads it; tests fix it with set_local_clock.
struct LocalDateTime
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

LocalDateTime local_now();
// Replaces the clock; an empty function restores the system clock.
void set_local_clock(std::function<LocalDateTime()> clock);
