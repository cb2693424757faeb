#pragma once

// How code that waits keeps the window answering: the application gives the parts that wait on its
// window thread an implementation that handles the window's events; a thread or a test without a
// window uses no_window_events().
class WindowEvents
{
  public:
    virtual ~WindowEvents() = default;

    // Lets the window thread handle its waiting events and returns; any window handler may run
    // before it returns.
    virtual void process_events() = 0;
};

// No window to keep answering: process_events does nothing.
WindowEvents& no_window_events();
