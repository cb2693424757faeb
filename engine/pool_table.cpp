/*
 * Keeps the pool records and hands them out by handle. A claim takes a free record or appends one,
 * and a record set back to free can be claimed again. One lock covers lookup, growth and state
 * changes; the counters are atomics read without it.
 */
#include "engine/pool_table.h"

// Allocated and never deleted, so no destructor runs at exit while detached workers still use
// their records.
std::deque<PoolRecord>& pool_table = *new std::deque<PoolRecord>;
std::mutex pool_table_lock;

PoolRecord::PoolRecord()
{
    // A queue starts out open, but a free record must have it closed.
    close_pool_objects(*this);
    // Closed separately, because close_pool_objects leaves this event to the manager thread.
    started_event.close();
}

PoolRecord* find_pool_record(int handle)
{
    std::lock_guard guard(pool_table_lock);
    if (handle < 1 || handle > static_cast<int>(pool_table.size()))
        return nullptr;
    return &pool_table[handle - 1];
}

int pool_table_size()
{
    std::lock_guard guard(pool_table_lock);
    return static_cast<int>(pool_table.size());
}

int claim_pool_record()
{
    std::lock_guard guard(pool_table_lock);
    for (std::size_t i = 0; i < pool_table.size(); ++i) {
        // Test and change happen under one lock, so two callers cannot claim the same record.
        if (pool_table[i].state == pool_free) {
            pool_table[i].state = pool_creating;
            return static_cast<int>(i) + 1;
        }
    }
    pool_table.emplace_back().state = pool_creating;
    return static_cast<int>(pool_table.size());
}

void set_pool_state(PoolRecord& record, int state)
{
    std::lock_guard guard(pool_table_lock);
    record.state = state;
}

int exchange_pool_state(PoolRecord& record, int expected, int desired)
{
    std::lock_guard guard(pool_table_lock);
    const int current = record.state;
    if (current == expected)
        record.state = desired;
    // The caller knows the change took place when this equals `expected`.
    return current;
}

void close_pool_objects(PoolRecord& record)
{
    record.port.close();
    record.wake_event.close();
    record.run_gate.close();
}

bool pool_wants_extra_worker(const PoolRecord& record)
{
    // With 2 alive, 2 busy, a maximum of 4 and 1 task queued this is true; with 1 busy it is
    // false.
    return record.busy_workers >= record.alive_workers &&
           record.alive_workers < record.max_workers && record.queued_tasks >= 1;
}

PoolSnapshot pool_snapshot(int handle)
{
    const PoolRecord* record = find_pool_record(handle);
    if (!record)
        return {};
    return {record->port.is_open(),
            record->wake_event.is_open(),
            record->started_event.is_open(),
            record->run_gate.is_open(),
            record->accepting,
            record->state,
            record->alive_workers,
            record->busy_workers,
            record->queued_tasks,
            record->manager_running,
            record->max_workers,
            record->idle_timeout_ms};
}
