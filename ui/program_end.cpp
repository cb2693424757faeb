#include "ui/program_end.h"

#include <cstdio>
#include <cstdlib>

namespace {
void (*end_program_handler)() = nullptr;
} // namespace

void end_program()
{
    if (end_program_handler) {
        end_program_handler();
        return;
    }
    end_process();
}

void set_end_program_handler(void (*handler)())
{
    end_program_handler = handler;
}

void end_process()
{
    std::fflush(nullptr);
    std::quick_exit(0);
}
