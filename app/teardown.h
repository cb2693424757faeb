#pragma once

// Empties the shared state that worker threads may still read before the process ends.
void run_teardown();

// The program's own ending: the teardown, then the process ends without static destructors.
[[noreturn]] void end_program_after_teardown();
