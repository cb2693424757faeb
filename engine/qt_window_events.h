#pragma once

#include "engine/window_events.h"

// The application's window events: on the application's thread, process_events handles the
// waiting events; elsewhere, or without an application, it does nothing. Start-up makes one and
// gives it to the parts that wait on the window thread.
class QtWindowEvents final : public WindowEvents
{
  public:
    void process_events() override;
};
