#include "engine/pool_threads.h"

#include "engine/pool_packet.h"
#include "engine/pool_table.h"

#include <optional>
#include <system_error>
#include <thread>

namespace {

constexpr int manager_start_failure_limit = 5;

// The last worker to leave releases the pool and frees its record for the next pool_create.
void release_pool(PoolRecord& record)
{
    close_pool_objects(record);
    record.accepting = 0;
    record.alive_workers = 0;
    record.busy_workers = 0;
    record.queued_tasks = 0;
    set_pool_state(record, pool_free);
}

void run_worker(PoolRecord* record, WorkerKind kind)
{
    record->alive_workers.fetch_add(1);
    if (kind == WorkerKind::extra)
        record->started_event.set(); // fails harmlessly once the manager has closed it
    const std::optional<int> timeout =
        kind == WorkerKind::extra ? std::optional<int>(record->idle_timeout_ms) : std::nullopt;
    for (;;) {
        const auto packet = record->port.take(timeout);
        record->run_gate.wait();
        if (record->accepting != 1 || !packet || is_exit_packet(*packet))
            break;
        // The task leaves the queue count before it joins the busy count, so that the manager
        // never sees it in both and starts a worker that nothing needs.
        record->queued_tasks.fetch_sub(1);
        record->busy_workers.fetch_add(1);
        packet->task();
        record->busy_workers.fetch_sub(1);
    }
    if (record->alive_workers.fetch_sub(1) - 1 == 0)
        release_pool(*record);
}

void run_manager(PoolRecord* record)
{
    record->wake_event.wait();
    if (record->state == pool_running)
        record->started_event.open(false);
    int failures = 0;
    while (record->state == pool_running) {
        if (!pool_wants_extra_worker(*record)) {
            record->wake_event.wait();
            continue;
        }
        if (!start_pool_worker(*record, WorkerKind::extra)) {
            if (++failures == manager_start_failure_limit) {
                record->max_workers = record->alive_workers.load();
                failures = 0;
            }
            continue;
        }
        failures = 0;
        record->started_event.wait(record->alive_workers * 10 + 500);
    }
    record->started_event.close();
    record->manager_running = 0;
}

// The threads are detached on purpose: the pool ends by itself, through exit packets and the
// last worker's release, and nobody waits to join them. They touch only their record, which is
// never freed.
template <typename Routine, typename... Arguments>
bool start_detached(Routine routine, Arguments... arguments)
{
    try {
        std::thread(routine, arguments...).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace

bool start_pool_worker(PoolRecord& record, WorkerKind kind)
{
    return start_detached(run_worker, &record, kind);
}

bool start_pool_manager(PoolRecord& record)
{
    return start_detached(run_manager, &record);
}
