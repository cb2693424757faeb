#include "engine/window_events.h"

namespace {

class NoWindowEvents final : public WindowEvents
{
  public:
    void process_events() override {}
    void run_handling_events(const std::function<void()>& work) override { work(); }
};

} // namespace

WindowEvents& no_window_events()
{
    // Holds no state, so one object serves every thread.
    static NoWindowEvents none;
    return none;
}
