#pragma once

struct PoolRecord;

enum class WorkerKind
{
    core,  // waits for tasks until the pool ends
    extra, // started by the manager; ends after the pool's idle time-out without a task
};

// Start the pool's threads; false when the system cannot start a thread.
bool start_pool_worker(PoolRecord& record, WorkerKind kind);
bool start_pool_manager(PoolRecord& record);
