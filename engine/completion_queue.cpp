#include "engine/completion_queue.h"

#include <algorithm>
#include <chrono>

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
    if (timeout_ms) {
        const auto limit = std::chrono::milliseconds(std::max(*timeout_ms, 0));
        if (!m_changed.wait_for(guard, limit, done))
            return std::nullopt;
    } else {
        m_changed.wait(guard, done);
    }
    if (!m_open)
        return std::nullopt;
    const CompletionPacket packet = m_packets.front();
    m_packets.pop_front();
    return packet;
}
