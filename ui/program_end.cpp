#include "ui/program_end.h"

#include <cstdio>
#include <cstdlib>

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
    std::quick_exit(0);
}
