#pragma once

// The values of the automatic sending that the send cycle and the run controls share.

#include <string>

// The handle of the worker pool of the running cycle; 0 while there is none.
extern int current_pool;
// Seconds counted since the countdown was last armed.
extern int countdown_elapsed;
extern int success_count;
extern int visitor_total;
// The number of visitor pages of the running cycle, as its text.
extern std::string page_count;
extern int fetch_parallelism;
