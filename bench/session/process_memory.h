#pragma once

// The memory of this process and all its descendants (a login browser with its zygotes, renderers
// and utilities): resident, and proportional (shared pages divided among every process that maps
// them, so another browser of the same kind running beside it lowers the figures).
struct ProcessMemory
{
    double resident_mb = 0;
    double proportional_mb = 0;
};

// Prints `moment`, then a line for each of the processes and one for their sums, which it returns.
ProcessMemory report_process_memory(const char* moment);
