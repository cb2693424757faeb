#pragma once

// The process-wide state. The shop session, the visitor list and the shop client live with the
// shop client, the pool table with the pool; the values of the run controls live here.

#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "shop/visitor_list.h"

#include <string>

extern int current_pool;
extern int log_line_closed;
extern int countdown_elapsed;
extern int success_count;
extern int visitor_total;
extern std::string page_count;
extern int fetch_parallelism;

// Ends the process with exit code 0 after run_teardown; it does not return. Tests replace the
// ending with set_end_program_handler, and then it returns.
void end_program();
void run_teardown();
void set_end_program_handler(void (*handler)());
