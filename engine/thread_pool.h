#pragma once

#include <functional>
#include <optional>

class WindowEvents;

// Worker pools addressed by small handles (from 1). Every operation is called on the window
// thread; the waits of pool_create, pool_pause and pool_destroy handle the window's events through
// the WindowEvents the pool was created with, so window handlers may run inside them and call
// these operations again.

// A task holds what it needs; the pool releases it once it has run, or when the pool drops it.
using PoolTask = std::function<void()>;

// `events` must outlive the pool. Core workers: 5 by default, at least 1. max_workers: 20 by
// default, at least the core count. idle_timeout_ms (how long an extra worker waits for a task):
// 10000 by default, at least 100. Returns the handle, or 0 on failure.
int pool_create(WindowEvents& events, std::optional<int> core_workers = {},
                std::optional<int> max_workers = {}, std::optional<int> idle_timeout_ms = {});
// True when the task was queued; false for a pool that is not running or an empty task.
bool pool_post(int handle, PoolTask task);
// The number of tasks executing right now; 0 for a handle outside the table.
int pool_executing(int handle);
// Closes the run gate so that no further task starts. With wait 1, also waits (at most
// timeout_ms when given) while tasks are executing. True when the gate was closed.
bool pool_pause(int handle, int wait, std::optional<int> timeout_ms = {});
// Opens the run gate again. True when it was opened.
bool pool_resume(int handle);
// Mode 0: drop queued tasks and wait; 1: run them first and wait; 2: drop, do not wait;
// 3: run first, do not wait; any other mode is 0. A handle below 1 destroys every running pool.
// timeout_ms above 0 limits the wait. True when the pool is gone or going as asked.
bool pool_destroy(int handle, int mode = 0, int timeout_ms = 0);
