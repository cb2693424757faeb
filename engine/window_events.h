#pragma once

#include <functional>

// How code that waits, or runs something slow, keeps the window answering: the application gives
// the parts that run on its window thread an implementation that handles the window's events; a
// thread or a test without a window uses no_window_events().
class WindowEvents
{
  public:
    virtual ~WindowEvents() = default;

    // Lets the window thread handle its waiting events and returns; any window handler may run
    // before it returns.
    virtual void process_events() = 0;
    // Runs `work` to its end, keeping the window answering meanwhile (a network call); any window
    // handler may run before it returns.
    virtual void run_handling_events(const std::function<void()>& work) = 0;
};

// No window to keep answering: process_events does nothing and the work runs right here.
WindowEvents& no_window_events();
