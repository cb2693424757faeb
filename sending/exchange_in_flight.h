#pragma once

#include "engine/task.h"
#include "engine/window_awaits.h"
#include "sending/run_state.h"

#include <type_traits>
#include <utility>

// Runs one exchange of a cycle with the marketplace off the window thread, marked as the cycle's
// request in flight until its reply is back on the window thread. Callers name the exchange and
// move it in: g++ 12 destroys a lambda written inside a co_await expression too early.
template <typename Exchange>
Task<std::invoke_result_t<Exchange&>> exchange_in_flight(RunState& run, Exchange exchange)
{
    const RequestInFlight request(run);
    co_return co_await off_window_thread(std::move(exchange));
}
