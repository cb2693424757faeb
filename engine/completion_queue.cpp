/*
 * Passes packets between threads in the order they were posted. One mutex guards both the deque
 * and the open flag, and a condition variable wakes the threads blocked in take.
 */
#include "engine/completion_queue.h"

#include "engine/timed_wait.h"

void CompletionQueue::open()
{
    std::lock_guard guard(m_lock);
    m_packets.clear();
    m_open = true;
}

void CompletionQueue::close()
{
    {
        std::lock_guard guard(m_lock);
        m_packets.clear();
        m_open = false;
    }
    // All takers must wake, since each of them has to see that the queue is closed.
    m_changed.notify_all();
}

bool CompletionQueue::is_open() const
{
    std::lock_guard guard(m_lock);
    return m_open;
}

bool CompletionQueue::post(const CompletionPacket& packet)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_open)
            return false;
        m_packets.push_back(packet);
    }
    m_changed.notify_one();
    return true;
}

std::optional<CompletionPacket> CompletionQueue::take(std::optional<int> timeout_ms)
{
    std::unique_lock guard(m_lock);
    const auto done = [this] { return !m_packets.empty() || !m_open; };
    // Closing also ends the wait, so the flag is tested again before a packet is read.
    if (!wait_until_ready(m_changed, guard, timeout_ms, done) || !m_open)
        return std::nullopt;
    const CompletionPacket packet = m_packets.front();
    m_packets.pop_front();
    return packet;
}
