#pragma once

#include "engine/sync_event.h"
#include "engine/thread_pool.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

class WindowEvents;

// Tasks whose runs the tests can see and hold, plus a fixture that leaves every pool record free
// before and after each test.
namespace pool_test {

// Blocking tasks wait for this event before they finish.
extern SyncEvent release_tasks;

// Appends its argument to the list of runs.
PoolTask recording_task(int argument);
// Waits for release_tasks, then records its argument.
PoolTask blocking_task(int argument);
// Records the pool's alive_workers and the tick count as seen by the task, and the handle.
PoolTask alive_probe_task(int handle);

std::vector<int> runs();
int observed_alive();
std::int64_t observed_at();

// The window events the tests' pools are created with: their process_events calls the hook.
WindowEvents& hooked_events();
// Called from hooked_events().process_events (one level deep: pool calls made inside it do not
// call it again).
void set_events_hook(std::function<void()> hook);

// Polls until the condition holds or timeout_ms have passed; true when it held.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);
bool all_records_free();

class PoolTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace pool_test
