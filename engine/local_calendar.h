#pragma once

#include <ctime>

// The calendar fields of `seconds` in the local time zone, safe on any thread (std::localtime
// shares one result between threads). Each platform has its own call for it:
// local_calendar_posix.cpp and local_calendar_windows.cpp.
std::tm local_calendar(std::time_t seconds);
