/*
 * Creates, feeds, pauses and destroys worker pools kept as records in a table. A record becomes
 * running once its workers are up, turns to destroying when pool_destroy claims it, and is reused
 * after it is free. Tasks and exit requests travel to the workers as packets through the record's
 * port, while its counters tell this side how far the workers and the manager have got. Waits poll
 * those counters in short turns and handle window events between them, so the state of a record
 * must be checked again after each turn.
 */
#include "engine/thread_pool.h"

#include "engine/pool_packet.h"
#include "engine/pool_table.h"
#include "engine/pool_threads.h"
#include "engine/tick_count.h"
#include "engine/window_events.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace {

constexpr int default_core_workers = 5;
constexpr int default_max_workers = 20;
constexpr int default_idle_timeout_ms = 10000;
constexpr int min_idle_timeout_ms = 100;
constexpr int worker_start_failure_limit = 5;
constexpr int pause_check_ms = 15;

// One turn of a responsive wait: the window thread sleeps briefly, then handles its events.
void wait_turn(WindowEvents& events, int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    events.process_events();
}

// Gives null for an unknown handle and also for a pool still being created or already being
// destroyed, so posting, pausing and resuming refuse those alike.
PoolRecord* running_record(int handle)
{
    PoolRecord* record = find_pool_record(handle);
    return record && record->state == pool_running ? record : nullptr;
}

// Frees a record whose pool could not be created, once its manager has seen that it is not
// wanted.
int abandon_creation(PoolRecord& record)
{
    record.accepting = 0;
    record.manager_running = -1;
    record.wake_event.set();
    // Gives the manager up to 1000 turns of at least 1 ms to report 0 before the objects are
    // closed.
    for (int turn = 0; turn < 1000 && record.manager_running != 0; ++turn)
        wait_turn(*record.events, 1);
    close_pool_objects(record);
    set_pool_state(record, pool_free);
    return 0;
}

int start_core_workers(PoolRecord& record, int count)
{
    int started = 0;
    int failures = 0;
    // Only failures in a row count: if every start fails, a request for 8 workers gives up after 5
    // attempts. A failed start uses up its attempt and is not made good later.
    for (int attempt = 0; attempt < count && failures < worker_start_failure_limit; ++attempt) {
        if (start_pool_worker(record, WorkerKind::core)) {
            ++started;
            failures = 0;
        } else {
            ++failures;
        }
        record.events->process_events();
    }
    return started;
}

// Handlers run inside process_events may create a pool that reuses this record once its last
// worker has freed it; the destroy stops touching the record as soon as it has left its state.
bool still_destroying(const PoolRecord& record)
{
    return record.state == pool_destroying;
}

bool destroy_all(int mode)
{
    // The table size is read on each turn because handlers run by pool_destroy may create pools.
    for (int handle = 1; handle <= pool_table_size(); ++handle) {
        if (running_record(handle))
            pool_destroy(handle, mode, 0);
    }
    return true;
}

} // namespace

int pool_create(WindowEvents& events, std::optional<int> core_workers,
                std::optional<int> max_workers, std::optional<int> idle_timeout_ms)
{
    // A count of 0 or less becomes 1.
    const int core = std::max(core_workers.value_or(default_core_workers), 1);
    const int handle = claim_pool_record();
    PoolRecord& record = *find_pool_record(handle);
    record.events = &events;
    record.max_workers = max_workers ? std::max(*max_workers, core) : default_max_workers;
    record.idle_timeout_ms =
        idle_timeout_ms ? std::max(*idle_timeout_ms, min_idle_timeout_ms) : default_idle_timeout_ms;
    // The record may have served an earlier pool, so its objects are reopened and its counters
    // cleared before any thread starts using them.
    record.port.open();
    record.wake_event.open(false);
    record.run_gate.open(true);
    record.alive_workers = 0;
    record.busy_workers = 0;
    record.queued_tasks = 0;
    record.accepting = 1;

    if (!start_pool_manager(record)) {
        close_pool_objects(record);
        record.accepting = 0;
        set_pool_state(record, pool_free);
        return 0;
    }
    const int started = start_core_workers(record, core);
    if (started > 0) {
        // A started thread is not yet a counted one. Five workers get 5 × 10 + 1000 = 1050 ms to
        // report; after that the pool goes on with those that did, and only none at all is a
        // failure.
        const std::int64_t deadline = tick_count() + started * 10 + 1000;
        while (record.alive_workers < started && tick_count() < deadline)
            wait_turn(*record.events, 1);
    }
    if (record.alive_workers == 0)
        return abandon_creation(record);
    record.manager_running = record.alive_workers.load();
    // Set last, so that handlers run by the waits above cannot post to or destroy a half-built
    // pool.
    set_pool_state(record, pool_running);
    return handle;
}

bool pool_post(int handle, PoolTask task)
{
    PoolRecord* record = running_record(handle);
    if (!record || !task)
        return false;
    // Counted before queuing, because a worker may take the task at once; the count is taken back
    // if the port refuses it.
    record->queued_tasks.fetch_add(1);
    const bool queued = record->port.post(task_packet(std::move(task)));
    if (!queued)
        record->queued_tasks.fetch_sub(1);
    if (pool_wants_extra_worker(*record))
        record->wake_event.set();
    return queued;
}

int pool_executing(int handle)
{
    // Looks the record up in any state, so tasks of a pool being destroyed still count.
    const PoolRecord* record = find_pool_record(handle);
    return record ? record->busy_workers.load() : 0;
}

bool pool_pause(int handle, int wait, std::optional<int> timeout_ms)
{
    PoolRecord* record = running_record(handle);
    if (!record)
        return false;
    const bool closed = record->run_gate.reset();
    if (wait != 1)
        return closed;
    WindowEvents& events = *record->events;
    const std::int64_t start = tick_count();
    // A handler may destroy the pool during this wait, which ends it too. Running out of time does
    // not change the result: the gate stays closed and tasks already executing go on.
    while (record->busy_workers > 0 && record->state == pool_running) {
        if (timeout_ms && tick_count() - start >= *timeout_ms)
            break;
        events.process_events();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_check_ms));
    }
    return closed;
}

bool pool_resume(int handle)
{
    PoolRecord* record = running_record(handle);
    return record && record->run_gate.set();
}

bool pool_destroy(int handle, int mode, int timeout_ms)
{
    if (handle < 1)
        return destroy_all(mode);
    PoolRecord* record = find_pool_record(handle);
    if (!record)
        return false;
    // Only one call can move the pool out of running. A second one, perhaps from a handler inside
    // the first, returns false while the destruction goes on and true once the record is free.
    const int previous = exchange_pool_state(*record, pool_running, pool_destroying);
    if (previous != pool_running)
        return previous == pool_free;
    if (mode < 0 || mode > 3)
        mode = 0;
    const bool drop_queued = mode == 0 || mode == 2;
    const bool wait_for_workers = mode == 0 || mode == 1;

    // Workers held back by a pause must get through the gate to reach their exit packets.
    record->run_gate.set();
    record->wake_event.set();
    // The record may serve a new pool, with events of its own, once a handler has run.
    WindowEvents& events = *record->events;
    events.process_events();
    // No extra worker may start after the workers are counted for the exit packets.
    const int manager_turns = record->alive_workers * 10 + 800;
    for (int turn = 0; turn < manager_turns && record->manager_running != 0; ++turn)
        wait_turn(events, 1);
    // A copy, since the live count falls as workers leave. Each worker gets one packet, and
    // posting stops if the record has moved on, so that none reaches a later pool.
    const int alive = record->alive_workers;
    for (int i = 0; i < alive && still_destroying(*record); ++i) {
        record->port.post(exit_packet());
        events.process_events();
    }
    if (drop_queued && still_destroying(*record))
        record->accepting = 0;
    if (!wait_for_workers)
        return true;
    // The time limit starts here, after the wait for the manager, so the whole call can take
    // longer than timeout_ms. A false result does not call the destruction off.
    const std::int64_t start = tick_count();
    while (still_destroying(*record)) {
        if (timeout_ms > 0 && tick_count() - start > timeout_ms)
            return false;
        wait_turn(events, 1);
    }
    return true;
}
