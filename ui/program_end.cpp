#include "ui/program_end.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <process.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void end_process()
{
#if defined(__SANITIZE_ADDRESS__)
    // The exit handlers that would run the check are skipped; a leak ends the process with the
    // checker's own exit code instead of 0.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
#ifdef _WIN32
    // MinGW's C library has no quick_exit; _exit skips the same handlers.
    _exit(0);
#else
    std::quick_exit(0);
#endif
}
