#pragma once

#include "engine/thread_pool.h"

#include <utility>

// One packet of a pool's queue: a task with what it holds, or, without a task, the word to a
// worker that it should end. A packet that is dropped releases what its task holds.
struct PoolPacket
{
    PoolTask task;
};

inline PoolPacket task_packet(PoolTask task)
{
    return {std::move(task)};
}

inline PoolPacket exit_packet()
{
    return {};
}

inline bool is_exit_packet(const PoolPacket& packet)
{
    return !packet.task;
}
