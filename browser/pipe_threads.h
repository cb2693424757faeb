#pragma once

#include "browser/devtools_pipe.h"

#include <thread>
#include <utility>

// Gives a pipe's platform state (devtools_pipe_posix.cpp, devtools_pipe_windows.cpp) its handlers
// and starts its reader and writer threads, which run until end() joins them.
template <typename State>
void start_pipe_threads(State& state, DevToolsPipe::MessageHandler on_message,
                        DevToolsPipe::ClosedHandler on_closed)
{
    state.on_message = std::move(on_message);
    state.on_closed = std::move(on_closed);
    state.reader = std::thread([&state] { state.read_messages(); });
    state.writer = std::thread([&state] { state.write_messages(); });
}
