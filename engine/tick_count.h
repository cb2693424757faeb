#pragma once

#include <cstdint>

// Milliseconds on the steady clock; only differences between two readings mean anything.
std::int64_t tick_count();
