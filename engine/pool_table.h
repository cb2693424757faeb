#pragma once

#include "engine/completion_queue.h"
#include "engine/pool_packet.h"
#include "engine/sync_event.h"

#include <atomic>
#include <deque>
#include <mutex>

class WindowEvents;

inline constexpr int pool_free = 0;
inline constexpr int pool_running = 1;
inline constexpr int pool_creating = 2;
inline constexpr int pool_destroying = 3;

// One worker pool. The queue and events are closed while the record is free; opening and
// closing them stands for creating and releasing the pool's handles.
struct PoolRecord
{
    PoolRecord();

    CompletionQueue<PoolPacket> port;
    // How the pool's waits handle the window's events; read and written on the window thread only.
    WindowEvents* events = nullptr;
    SyncEvent wake_event{EventReset::automatic};
    SyncEvent started_event{EventReset::automatic};
    SyncEvent run_gate{EventReset::manual};
    std::atomic<int> accepting{0};
    std::atomic<int> state{pool_free};
    std::atomic<int> alive_workers{0};
    std::atomic<int> busy_workers{0};
    std::atomic<int> queued_tasks{0};
    std::atomic<int> manager_running{0};
    std::atomic<int> max_workers{0};
    std::atomic<int> idle_timeout_ms{0};
};

// Record i is the pool with handle i + 1. A deque keeps records in place while the table grows;
// records are never freed, because detached worker threads may reach them until the process ends.
extern std::deque<PoolRecord>& pool_table;
// Guards the choice and growth of records and every change of a record's state.
extern std::mutex pool_table_lock;

// The record of a handle, or null for a handle outside the table.
PoolRecord* find_pool_record(int handle);
int pool_table_size();
// Takes the free record with the lowest index, or appends one, in state pool_creating.
int claim_pool_record();
void set_pool_state(PoolRecord& record, int state);
// Moves the record to `desired` when it is in `expected`; returns the state it was in.
int exchange_pool_state(PoolRecord& record, int expected, int desired);
// Closes the queue and events that a pool holds while it lives.
void close_pool_objects(PoolRecord& record);
// Every worker is busy, the pool may grow and a task is waiting.
bool pool_wants_extra_worker(const PoolRecord& record);

// The record's values at one moment, for callers that only look.
struct PoolSnapshot
{
    bool port_open = false;
    bool wake_event_open = false;
    bool started_event_open = false;
    bool run_gate_open = false;
    int accepting = 0;
    int state = pool_free;
    int alive_workers = 0;
    int busy_workers = 0;
    int queued_tasks = 0;
    int manager_running = 0;
    int max_workers = 0;
    int idle_timeout_ms = 0;
};

// A snapshot of the handle's record; every value 0 for a handle outside the table.
PoolSnapshot pool_snapshot(int handle);
