#pragma once

#include "engine/completion_queue.h"
#include "engine/thread_pool.h"

// A task travels in the packet itself (routine, argument, key), so posting allocates nothing.
inline CompletionPacket task_packet(TaskRoutine routine, int argument, int key)
{
    return {reinterpret_cast<std::uintptr_t>(routine), argument, key};
}

inline CompletionPacket exit_packet()
{
    return {static_cast<std::uintptr_t>(-2), -1, -1};
}

inline bool is_exit_packet(const CompletionPacket& packet)
{
    return packet.overlapped == exit_packet().overlapped;
}

inline void run_task_packet(const CompletionPacket& packet)
{
    reinterpret_cast<TaskRoutine>(packet.overlapped)(packet.bytes, packet.key);
}
