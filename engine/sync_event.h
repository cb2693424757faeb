#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

enum class EventReset
{
    automatic, // a successful wait consumes the signal and releases one waiter
    manual,    // the signal stays until reset and releases every waiter
};

// An event that threads wait for. It can be closed like a released handle: every operation on
// a closed event fails at once, and closing wakes the threads that wait for it.
class SyncEvent final
{
  public:
    explicit SyncEvent(EventReset reset, bool signalled = false);
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    void open(bool signalled);
    void close();
    bool is_open() const;

    // Both fail only when the event is closed.
    bool set();
    bool reset();
    // True when the event was signalled; false on a time-out or when it is (or becomes) closed.
    bool wait(std::optional<int> timeout_ms = {});

  private:
    const EventReset m_reset;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = true;
    bool m_signalled = false;
};
