#include "engine/window_events.h"

namespace {

class NoWindowEvents final : public WindowEvents
{
  public:
    void process_events() override {}
};

} // namespace

WindowEvents& no_window_events()
{
    // Holds no state, so one object serves every thread.
    static NoWindowEvents none;
    return none;
}
