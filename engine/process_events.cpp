/*
 * Connects the engine to the application's event handling through two function pointers, so this
 * code needs no window library. Both are atomic and can be set while other threads call.
 */
#include "engine/process_events.h"

#include <atomic>

namespace {

std::atomic<void (*)()> registered_handler{nullptr};
std::atomic<void (*)(const std::function<void()>&)> registered_work_handler{nullptr};

} // namespace

void process_events()
{
    // Loaded once, so the pointer tested is the pointer called.
    if (const auto handler = registered_handler.load())
        handler();
}

void set_process_events_handler(void (*handler)())
{
    registered_handler.store(handler);
}

void run_handling_events(const std::function<void()>& work)
{
    if (const auto handler = registered_work_handler.load())
        handler(work);
    else
        work();
}

void set_blocking_work_handler(void (*handler)(const std::function<void()>& work))
{
    registered_work_handler.store(handler);
}
