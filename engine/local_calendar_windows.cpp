/*
 * Uses localtime_s, which fills a struct owned by the caller.
 */
#include "engine/local_calendar.h"

std::tm local_calendar(std::time_t seconds)
{
    std::tm parts{};
    localtime_s(&parts, &seconds);
    return parts;
}
