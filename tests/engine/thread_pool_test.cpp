/*
 * Drives the worker pool through its free functions, which name a pool by an integer handle, and
 * reads the outcome back from snapshots and from the list of task ids that ran. Most scenarios
 * first hold a worker with a blocking task, so that the state under test stands still until
 * release_tasks is set. Code that must run while a pool call is waiting goes into the events hook,
 * and the hook often sets release_tasks itself. Handles are compared with fixed numbers in places,
 * so those tests need an empty pool table at their start.
 */
#include "engine/pool_table.h"
#include "engine/thread_pool.h"
#include "engine/tick_count.h"
#include "tests/engine/pool_test_support.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pool_test;

// The id that the blocking task leaves in runs(). It is larger than the other ids used here, so it
// comes last in a sorted list.
constexpr int blocker = 100;

// Compares for equality, not for "at least", so it also serves to wait until a count has fallen
// back.
bool is_busy(int handle, int count)
{
    return pool_executing(handle) == count;
}

// Starts a one-worker pool whose worker is held by a blocking task.
int busy_single_worker_pool()
{
    // With a maximum of one worker no second one can be added, so whatever is posted after the
    // blocker has to stay in the queue.
    const int handle = pool_create(hooked_events(), 1, 1, 100);
    // The ASSERT macros return without a value and cannot be used in a function that returns int,
    // so a failure here is reported and the function goes on.
    EXPECT_NE(handle, 0);
    EXPECT_TRUE(pool_post(handle, blocking_task(blocker)));
    // Posting only queues the task. Without this wait a caller could pause or destroy the pool
    // before the worker has taken the blocker.
    EXPECT_TRUE(wait_until([&] { return is_busy(handle, 1); }));
    return handle;
}

// The three optional values are the arguments of pool_create, empty for a left-out one; the three
// plain numbers are what the snapshot must then show.
struct CreateCase
{
    std::optional<int> core;
    std::optional<int> max;
    std::optional<int> idle;
    int alive;
    int max_workers;
    int idle_timeout_ms;
};

// Names the case in test lists, e.g. "core5_max1_idle-" for left-out arguments.
void PrintTo(const CreateCase& c, std::ostream* out)
{
    const auto text = [](std::optional<int> value) {
        return value ? std::to_string(*value) : std::string("-");
    };
    *out << "core" << text(c.core) << "_max" << text(c.max) << "_idle" << text(c.idle);
}

class PoolCreate : public PoolTest, public testing::WithParamInterface<CreateCase>
{
};

TEST_P(PoolCreate, AppliesDefaultsAndLowerBounds)
{
    const CreateCase& c = GetParam();
    const int handle = pool_create(hooked_events(), c.core, c.max, c.idle);
    ASSERT_EQ(handle, 1);
    // Workers may still be starting when pool_create returns. Waiting for "at least" and then
    // comparing exactly also catches a pool that starts too many.
    ASSERT_TRUE(wait_until([&] { return pool_snapshot(handle).alive_workers >= c.alive; }));
    PoolSnapshot pool = pool_snapshot(handle);
    EXPECT_EQ(pool.alive_workers, c.alive);
    EXPECT_EQ(pool.max_workers, c.max_workers);
    EXPECT_EQ(pool.idle_timeout_ms, c.idle_timeout_ms);
    EXPECT_EQ(pool.state, pool_running);
    EXPECT_EQ(pool.accepting, 1);
    EXPECT_NE(pool.manager_running, 0);
    EXPECT_TRUE(pool.port_open && pool.wake_event_open && pool.run_gate_open);

    EXPECT_TRUE(pool_destroy(handle));
    // The snapshot of a destroyed handle can still be read: the record stays in the table and is
    // merely marked free.
    pool = pool_snapshot(handle);
    EXPECT_EQ(pool.state, pool_free);
    EXPECT_EQ(pool.alive_workers, 0);
    EXPECT_EQ(pool.manager_running, 0);
    EXPECT_FALSE(pool.port_open || pool.wake_event_open || pool.run_gate_open ||
                 pool.started_event_open);
}

// Left-out values become 5 workers, 20 at most and 10000 ms. Core is raised to at least 1, the
// maximum to at least core, and the idle time-out to at least 100. So {-3, 0, 0} gives 1, 1, 100,
// and a maximum of 1 with the default core gives 5 and 5.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PoolCreate,
    testing::Values(CreateCase{{}, {}, {}, 5, 20, 10000}, CreateCase{{}, 1, {}, 5, 5, 10000},
                    CreateCase{{}, 0, {}, 5, 5, 10000}, CreateCase{0, {}, {}, 1, 20, 10000},
                    CreateCase{-3, 0, 0, 1, 1, 100}, CreateCase{{}, {}, 50, 5, 20, 100},
                    CreateCase{3, 2, 99, 3, 3, 100}, CreateCase{2, 7, 250, 2, 7, 250}));

using PoolHandles = PoolTest;

TEST_F(PoolHandles, FreedRecordIsReusedAndRecordBeingDestroyedIsSkipped)
{
    const int first = pool_create(hooked_events(), 1);
    ASSERT_EQ(first, 1);
    ASSERT_TRUE(pool_destroy(first));
    ASSERT_EQ(pool_create(hooked_events(), 1, 1), 1) << "the freed record is taken again";
    ASSERT_TRUE(pool_post(1, blocking_task(blocker)));
    ASSERT_TRUE(wait_until([] { return is_busy(1, 1); }));

    // Mode 2 returns without waiting for the busy worker, which leaves record 1 in the destroying
    // state for the checks below.
    ASSERT_TRUE(pool_destroy(1, 2));
    EXPECT_EQ(pool_snapshot(1).state, pool_destroying);
    EXPECT_FALSE(pool_destroy(1)) << "a pool being destroyed cannot be destroyed again";
    EXPECT_FALSE(pool_post(1, recording_task(1)));
    // Record 1 is still held by its blocked worker, so the search for a free record goes on to 2.
    EXPECT_EQ(pool_create(hooked_events(), 1), 2);

    // Once the blocker returns, the worker can end and record 1 becomes free with no further call
    // from here.
    release_tasks.set();
    ASSERT_TRUE(wait_until([] { return pool_snapshot(1).state == pool_free; }));
    EXPECT_TRUE(pool_destroy(2, 1));
    EXPECT_EQ(runs(), std::vector<int>{blocker});
}

TEST_F(PoolHandles, CallsOnHandlesWithoutARunningPoolFail)
{
    EXPECT_TRUE(pool_destroy(0)) << "destroying every pool when there is none";
    const int handle = pool_create(hooked_events(), 1);
    ASSERT_NE(handle, 0);
    // Handles count from 1, so the table size itself would still be a possible handle and one more
    // is the first that cannot be.
    const int beyond = pool_table_size() + 1;

    // pool_destroy is not part of this loop because 0 has a meaning of its own there: it asks for
    // every pool and succeeds.
    for (const int bad : {0, -1, beyond}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(pool_post(bad, recording_task(1)));
        EXPECT_EQ(pool_executing(bad), 0);
        EXPECT_FALSE(pool_pause(bad, 1, 10));
        EXPECT_FALSE(pool_resume(bad));
    }
    EXPECT_FALSE(pool_destroy(beyond));
    // The handle is good here, so it is the empty task alone that makes the call fail.
    EXPECT_FALSE(pool_post(handle, nullptr));

    EXPECT_TRUE(pool_destroy(0));
    EXPECT_EQ(pool_snapshot(handle).state, pool_free);
    EXPECT_FALSE(pool_post(handle, recording_task(1)));
    EXPECT_FALSE(pool_pause(handle, 0));
    EXPECT_FALSE(pool_resume(handle));
    EXPECT_EQ(pool_executing(handle), 0);
    // A free record gives true, while a record still being destroyed gives false, as the test
    // above shows.
    EXPECT_TRUE(pool_destroy(handle)) << "a free record has nothing to destroy";
    EXPECT_TRUE(runs().empty());
}

// A way of destroying and the ids that must have run by the end, in the order they ran.
struct DestroyCase
{
    int mode;
    std::vector<int> runs;
};

void PrintTo(const DestroyCase& c, std::ostream* out)
{
    *out << "mode" << c.mode;
}

class PoolDestroy : public PoolTest, public testing::WithParamInterface<DestroyCase>
{
};

// One busy worker and three queued tasks. The busy task goes on only once the destroy has
// decided the fate of the queue, so the outcome does not depend on timing. Whether they ran or
// were dropped, the tasks have released what they held once the pool is gone.
TEST_P(PoolDestroy, QueuedTasksRunOrDropByMode)
{
    const DestroyCase& c = GetParam();
    const int handle = busy_single_worker_pool();
    // Each queued task holds a copy of this pointer, so its use count tells how many of the tasks
    // still exist.
    const auto held = std::make_shared<int>(0);
    for (int task = 1; task <= 3; ++task)
        ASSERT_TRUE(pool_post(handle, [held, run = recording_task(task)] { run(); }));
    // Three tasks and the local pointer make 4, so the pool keeps exactly one copy of each task.
    EXPECT_EQ(held.use_count(), 4);
    const bool runs_queued = c.mode == 1 || c.mode == 3;
    // For the modes that drop the queue, the blocker is let go only after the pool has stopped
    // accepting. If it were let go earlier, the worker could take task 1 before the queue is
    // dropped.
    set_events_hook([&] {
        if (runs_queued || pool_snapshot(handle).accepting == 0)
            release_tasks.set();
    });

    EXPECT_TRUE(pool_destroy(handle, c.mode));
    // A destroy that returns without waiting may never run the hook, and the blocker would then
    // hold the pool for good.
    release_tasks.set();
    ASSERT_TRUE(wait_until([&] { return pool_snapshot(handle).state == pool_free; }));
    EXPECT_EQ(runs(), c.runs);
    EXPECT_EQ(held.use_count(), 1);
}

// Modes 1 and 3 run the queue in posting order, and 0 and 2 drop it. The unlisted mode 7 must drop
// it as well.
INSTANTIATE_TEST_SUITE_P(Modes, PoolDestroy,
                         testing::Values(DestroyCase{0, {blocker}},
                                         DestroyCase{1, {blocker, 1, 2, 3}},
                                         DestroyCase{2, {blocker}},
                                         DestroyCase{3, {blocker, 1, 2, 3}},
                                         DestroyCase{7, {blocker}}));

// A TEST_F on a parameterized fixture runs just once and must not call GetParam().
TEST_F(PoolDestroy, GivesUpAtItsTimeOutAndTheLastWorkerStillFreesTheRecord)
{
    const int handle = busy_single_worker_pool();
    const std::int64_t start = tick_count();
    // False tells that the 60 ms ran out, but the destroy is not undone: the record stays in the
    // destroying state and the next call is refused.
    EXPECT_FALSE(pool_destroy(handle, 0, 60));
    EXPECT_GE(tick_count() - start, 60);
    EXPECT_EQ(pool_snapshot(handle).state, pool_destroying);
    EXPECT_FALSE(pool_destroy(handle, 0, 10));

    release_tasks.set();
    ASSERT_TRUE(wait_until([&] { return pool_snapshot(handle).state == pool_free; }));
    const PoolSnapshot pool = pool_snapshot(handle);
    EXPECT_EQ(pool.alive_workers + pool.busy_workers + pool.queued_tasks + pool.accepting, 0);
}

using PoolPause = PoolTest;

TEST_F(PoolPause, WaitsForTheRunningTaskOrGivesUpAtItsTimeOut)
{
    const int handle = busy_single_worker_pool();
    std::int64_t start = tick_count();
    // The result is true even though the time ran out with the task still running, so a caller has
    // to ask pool_executing to know whether the pool is quiet.
    EXPECT_TRUE(pool_pause(handle, 1, 80));
    EXPECT_GE(tick_count() - start, 80);
    EXPECT_EQ(pool_executing(handle), 1) << "the task goes on running after the time-out";

    // The hook reads start by reference, so it has to be set anew before the hook is installed;
    // the old value would release the blocker too early.
    start = tick_count();
    set_events_hook([&] {
        if (tick_count() - start >= 50)
            release_tasks.set();
    });
    // Without a time-out the pause lasts until the running task has ended, which the hook allows
    // after 50 ms.
    EXPECT_TRUE(pool_pause(handle, 1));
    EXPECT_GE(tick_count() - start, 50);
    EXPECT_EQ(pool_executing(handle), 0);
    EXPECT_EQ(runs(), std::vector<int>{blocker});
}

// The parameter tells whether destroy (true) or resume (false) opens the gate.
class PoolGate : public PoolTest, public testing::WithParamInterface<bool>
{
};

// After a pause, a posted task is taken but held at the gate until resume or destroy opens it.
TEST_P(PoolGate, TaskPostedAfterPauseWaitsForTheGate)
{
    const bool open_by_destroy = GetParam();
    const int handle = pool_create(hooked_events(), 1, 1);
    ASSERT_TRUE(pool_pause(handle, 0));
    ASSERT_TRUE(pool_post(handle, recording_task(7)));
    // Nothing signals that a task did not run, so the test can only give the worker ample time to
    // do it wrongly.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(runs().empty());
    EXPECT_EQ(pool_executing(handle), 0);
    // A task held at the gate still counts as queued, not as executing.
    EXPECT_EQ(pool_snapshot(handle).queued_tasks, 1);

    if (open_by_destroy)
        EXPECT_TRUE(pool_destroy(handle, 1));
    else
        EXPECT_TRUE(pool_resume(handle));
    ASSERT_TRUE(wait_until([] { return runs().size() == 1; }));
    EXPECT_EQ(runs(), std::vector<int>{7});
}

INSTANTIATE_TEST_SUITE_P(Openers, PoolGate, testing::Values(false, true));

using PoolManager = PoolTest;

TEST_F(PoolManager, AddsOneExtraWorkerThatEndsAfterItsIdleTimeOut)
{
    const int handle = pool_create(hooked_events(), 5, 8, 100);
    ASSERT_NE(handle, 0);
    // Five blockers take all five core workers, so the sixth task can run only if the manager adds
    // a worker.
    for (int task = 1; task <= 5; ++task)
        ASSERT_TRUE(pool_post(handle, blocking_task(task)));
    ASSERT_TRUE(wait_until([&] { return is_busy(handle, 5); }));

    ASSERT_TRUE(pool_post(handle, alive_probe_task(handle)));
    ASSERT_TRUE(wait_until([] { return runs().size() == 1; })) << "the sixth task ran";
    EXPECT_EQ(observed_alive(), 6);
    EXPECT_TRUE(wait_until([&] { return is_busy(handle, 5); })) << "the five tasks still hold";

    ASSERT_TRUE(wait_until([&] { return pool_snapshot(handle).alive_workers == 5; }));
    // The bound is 1 ms below the idle time-out of 100, which leaves room for rounding between two
    // clock readings.
    EXPECT_GE(tick_count() - observed_at(), 99) << "the extra worker waited its idle time-out";
    EXPECT_EQ(pool_snapshot(handle).max_workers, 8);

    release_tasks.set();
    EXPECT_TRUE(pool_destroy(handle, 1));
    EXPECT_EQ(runs().size(), 6u);
}

using PoolReentry = PoolTest;

// Window handlers run inside the waits and may call the pool again.
TEST_F(PoolReentry, HandlersInsidePauseAndDestroyMayCallThePool)
{
    const int handle = busy_single_worker_pool();
    bool pause_handler_ran = false;
    set_events_hook([&] {
        if (pause_handler_ran) {
            release_tasks.set();
            return;
        }
        // Set before the nested calls, so that a hook call from inside one of them takes the
        // branch above instead of nesting again.
        pause_handler_ran = true;
        EXPECT_TRUE(pool_pause(handle, 0)) << "a second click on pause";
        EXPECT_EQ(pool_executing(handle), 1);
        EXPECT_TRUE(pool_post(handle, recording_task(9)));
    });
    EXPECT_TRUE(pool_pause(handle, 1));
    EXPECT_TRUE(pause_handler_ran);
    EXPECT_EQ(pool_executing(handle), 0);
    EXPECT_EQ(runs(), std::vector<int>{blocker}) << "task 9 waits at the closed gate";

    // Holds the handle of the inner pool and also marks that the hook has done its work.
    int nested = 0;
    set_events_hook([&] {
        if (nested != 0)
            return;
        EXPECT_FALSE(pool_destroy(handle)) << "already being destroyed";
        EXPECT_FALSE(pool_post(handle, recording_task(10)));
        nested = pool_create(hooked_events(), 1, 1);
        // A failing ASSERT leaves only the hook, not the test, which is why nested is checked
        // again after the destroy.
        ASSERT_NE(nested, 0);
        EXPECT_NE(nested, handle);
        EXPECT_TRUE(pool_post(nested, recording_task(20)));
        // This wait can run the hook again; nested is set by now, so that inner call returns at
        // once.
        EXPECT_TRUE(pool_destroy(nested, 1));
    });
    EXPECT_TRUE(pool_destroy(handle, 1));
    EXPECT_NE(nested, 0);
    EXPECT_EQ(pool_snapshot(handle).state, pool_free);
    std::vector<int> ran = runs();
    // Tasks 9 and 20 run on workers of different pools, so their order is not fixed and the ids
    // are sorted before comparing.
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<int>{9, 20, blocker})) << "task 9 runs once destroy opens the gate";
}

} // namespace
