#pragma once

#include "engine/timed_wait.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// A first-in, first-out queue of packets that any number of threads take from. Like a released
// handle, a closed queue drops its packets (and what they hold), refuses posts and takes, and
// wakes its takers.
template <typename Packet> class CompletionQueue final
{
  public:
    CompletionQueue() = default;
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    void open()
    {
        std::lock_guard guard(m_lock);
        m_packets.clear();
        m_open = true;
    }

    void close()
    {
        // Dropped outside the lock: a packet's own release may take time or locks of its own.
        std::deque<Packet> dropped;
        {
            std::lock_guard guard(m_lock);
            dropped.swap(m_packets);
            m_open = false;
        }
        m_changed.notify_all();
    }

    bool is_open() const
    {
        std::lock_guard guard(m_lock);
        return m_open;
    }

    bool post(Packet packet)
    {
        {
            std::lock_guard guard(m_lock);
            if (!m_open)
                return false;
            m_packets.push_back(std::move(packet));
        }
        m_changed.notify_one();
        return true;
    }

    // The oldest packet; nothing on a time-out or when the queue is (or becomes) closed.
    std::optional<Packet> take(std::optional<int> timeout_ms = {})
    {
        std::unique_lock guard(m_lock);
        const auto done = [this] { return !m_packets.empty() || !m_open; };
        if (!wait_until_ready(m_changed, guard, timeout_ms, done) || !m_open)
            return std::nullopt;
        std::optional<Packet> packet(std::move(m_packets.front()));
        m_packets.pop_front();
        return packet;
    }

  private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Packet> m_packets;
    bool m_open = true;
};
