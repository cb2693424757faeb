#pragma once

// Flushes the output and ends the process with exit code 0, without static destructors: worker
// threads that are still running must not meet released state. The program's ending calls it
// once everything that holds data has written it. In a build with the leak checker, the check
// runs first, on this very path.
[[noreturn]] void end_process();
