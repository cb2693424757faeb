#pragma once

// Makes every thread of the process allocate from one heap arena. Call at the start of main(),
// before any thread starts.
//
// glibc gives each thread that allocates an arena of its own, up to eight per core, and each arena
// keeps the pages it once touched: with the pool's threads, the transfers and the history's writer
// each in an arena, the resident memory crept up with every send cycle, for thousands of cycles.
// The program's threads mostly wait on the network, so they do not contend for one arena. Other C
// libraries keep one heap for the process already; there this does nothing.
void use_one_heap_arena();
