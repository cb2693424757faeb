#include "sending/run_state.h"

int current_pool = 0;
int countdown_elapsed = 0;
int success_count = 0;
int visitor_total = 0;
std::string page_count;
int fetch_parallelism = 0;
