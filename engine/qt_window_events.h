#pragma once

#include "engine/window_events.h"

// The application's window events: on the application's thread, process_events handles the
// waiting events and blocking work runs on a thread of its own while the window handles events.
// Elsewhere, or without an application, process_events does nothing and the work runs right here.
// Start-up makes one and gives it to the parts that wait on the window thread.
class QtWindowEvents final : public WindowEvents
{
  public:
    void process_events() override;
    void run_handling_events(const std::function<void()>& work) override;
};
