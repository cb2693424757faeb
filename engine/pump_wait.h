#pragma once

#include <cstdint>
#include <optional>

// Waits amount × unit milliseconds while the window thread keeps handling its events. The unit
// is milliseconds when left out or 0; 1 is seconds, 2 minutes, 3 hours, and any other value
// that many milliseconds. Away from the application's thread it simply sleeps. Always true.
bool pump_wait(int amount, std::optional<int> unit = {});
// The length of that wait in milliseconds, truncated; 0 when amount × unit is not positive.
std::int64_t wait_milliseconds(int amount, std::optional<int> unit = {});
