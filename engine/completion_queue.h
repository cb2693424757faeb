#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

// The three values of one packet, in the slots of a completion port.
struct CompletionPacket
{
    std::uintptr_t overlapped = 0;
    std::int32_t bytes = 0;
    std::int32_t key = 0;
};

// A first-in, first-out queue of packets that any number of threads take from. Like a released
// handle, a closed queue drops its packets, refuses posts and takes, and wakes its takers.
class CompletionQueue final
{
  public:
    CompletionQueue() = default;
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    void open();
    void close();
    bool is_open() const;

    bool post(const CompletionPacket& packet);
    // The oldest packet; nothing on a time-out or when the queue is (or becomes) closed.
    std::optional<CompletionPacket> take(std::optional<int> timeout_ms = {});

  private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<CompletionPacket> m_packets;
    bool m_open = true;
};
