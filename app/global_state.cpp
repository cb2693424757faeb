#include "app/global_state.h"

#include <cstdio>
#include <cstdlib>

int current_pool = 0;
int log_line_closed = 0;
int countdown_elapsed = 0;
int success_count = 0;
int visitor_total = 0;
std::string page_count;
int fetch_parallelism = 0;

namespace {
void (*end_program_handler)() = nullptr;
} // namespace

void run_teardown()
{
    // Pool records and the pool table stay: detached workers may still look at them until the
    // process is gone. The visitor list is emptied under its lock, so a late page task that
    // still appends finds a valid list.
    clear_visitor_list();
    page_count.clear();
    session_state.session_token.clear();
    session_state.set_cookie_header({});
}

void end_program()
{
    if (end_program_handler) {
        end_program_handler();
        return;
    }
    run_teardown();
    std::fflush(nullptr);
    // No static destructors: worker threads that are still running must not meet released state.
    std::quick_exit(0);
}

void set_end_program_handler(void (*handler)())
{
    end_program_handler = handler;
}
