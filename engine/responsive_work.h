#pragma once

#include <functional>

// On the application's thread: runs `work` on a thread of its own and handles window events until
// it ends. Elsewhere, or without an application, runs it right here. Registered with
// set_blocking_work_handler at start-up.
void run_work_handling_events(const std::function<void()>& work);
