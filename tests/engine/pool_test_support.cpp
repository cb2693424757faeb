#include "tests/engine/pool_test_support.h"

#include "engine/pool_table.h"
#include "engine/tick_count.h"
#include "engine/window_events.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace pool_test {

SyncEvent release_tasks{EventReset::manual};

namespace {

std::mutex runs_lock;
std::vector<int> run_arguments;
std::atomic<int> probe_alive{0};
std::atomic<std::int64_t> probe_tick{0};
std::function<void()> events_hook;
bool in_events_hook = false;

// The flag ends recursion: a hook that calls the pool may come back here through process_events,
// and that inner call returns at once.
void run_events_hook()
{
    if (in_events_hook || !events_hook)
        return;
    in_events_hook = true;
    events_hook();
    in_events_hook = false;
}

class HookedEvents final : public WindowEvents
{
  public:
    void process_events() override { run_events_hook(); }
};

void record_run(int argument)
{
    std::lock_guard guard(runs_lock);
    run_arguments.push_back(argument);
}

} // namespace

PoolTask recording_task(int argument)
{
    return [argument] { record_run(argument); };
}

PoolTask blocking_task(int argument)
{
    return [argument] {
        release_tasks.wait();
        record_run(argument);
    };
}

PoolTask alive_probe_task(int handle)
{
    return [handle] {
        // The readings are stored before the run is recorded, so a test that sees the handle in
        // runs() can already read them.
        probe_alive = pool_snapshot(handle).alive_workers;
        probe_tick = tick_count();
        record_run(handle);
    };
}

std::vector<int> runs()
{
    std::lock_guard guard(runs_lock);
    return run_arguments;
}

int observed_alive()
{
    return probe_alive;
}

std::int64_t observed_at()
{
    return probe_tick;
}

WindowEvents& hooked_events()
{
    // One object serves all pools and lives until the program ends, so the reference stays valid.
    static HookedEvents events;
    return events;
}

void set_events_hook(std::function<void()> hook)
{
    events_hook = std::move(hook);
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tried before the clock, so it is checked once even with a time-out of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool all_records_free()
{
    for (int handle = 1; handle <= pool_table_size(); ++handle) {
        if (pool_snapshot(handle).state != pool_free)
            return false;
    }
    return true;
}

void PoolTest::SetUp()
{
    // Clearing the list while an old task could still record would let its run leak into this
    // test.
    ASSERT_TRUE(wait_until(all_records_free));
    release_tasks.open(false);
    {
        std::lock_guard guard(runs_lock);
        run_arguments.clear();
    }
    probe_alive = 0;
    events_hook = nullptr;
}

void PoolTest::TearDown()
{
    // The hook may capture the test object, so it goes before the pools are shut down.
    events_hook = nullptr;
    // Blocking tasks must be let go first, or their workers could never finish and the records
    // would not become free.
    release_tasks.set();
    pool_destroy(0, 0);
    EXPECT_TRUE(wait_until(all_records_free));
}

} // namespace pool_test
