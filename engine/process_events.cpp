#include "engine/process_events.h"

#include <atomic>

namespace {

std::atomic<void (*)()> registered_handler{nullptr};

} // namespace

void process_events()
{
    if (const auto handler = registered_handler.load())
        handler();
}

void set_process_events_handler(void (*handler)())
{
    registered_handler.store(handler);
}
