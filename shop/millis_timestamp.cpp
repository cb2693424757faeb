#include "engine/local_clock.h"
#include "shop/shop_client.h"

#include <chrono>
#include <cstdio>

std::string millis_timestamp(bool seconds_only)
{
    using namespace std::chrono;
    const LocalDateTime now = local_now();
    // The local date and time counted as if it were UTC, less the eight hours of the
    // marketplace's time zone.
    const sys_days date = year{now.year} / now.month / now.day;
    const long long seconds = date.time_since_epoch().count() * 86400LL + now.hour * 3600LL +
                              now.minute * 60LL + now.second - 8 * 3600LL;
    char millis[8];
    std::snprintf(millis, sizeof millis, "%03d", now.millisecond % 1000);
    std::string text = std::to_string(seconds < 0 ? 0 : seconds) + millis;
    return seconds_only ? text.substr(0, 10) : text;
}
