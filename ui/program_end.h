#pragma once

// Ends the process with exit code 0; it does not return. Start-up installs the program's own
// ending (its teardown first); tests install one that returns, so they can watch the call.
void end_program();
void set_end_program_handler(void (*handler)());

// Flushes the output and ends the process without static destructors: worker threads that are
// still running must not meet released state.
[[noreturn]] void end_process();
