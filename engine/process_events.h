#pragma once

#include <functional>

// Lets the window thread handle its waiting events and returns. The application registers the
// handler that does this; without one, process_events does nothing.
void process_events();
void set_process_events_handler(void (*handler)());

// Runs `work` to its end. The application registers a handler that, on the window thread, runs it
// on a thread of its own while the window keeps handling events, so that a slow network call never
// freezes the window; without a handler, or where the handler sees no window, it runs right here.
// Any window handler may run before this returns.
void run_handling_events(const std::function<void()>& work);
void set_blocking_work_handler(void (*handler)(const std::function<void()>& work));
