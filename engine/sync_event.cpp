/*
 * Builds an event from two flags under one mutex and a condition variable that announces their
 * changes. Waiters wake for a signal or for closing and then check which it was.
 */
#include "engine/sync_event.h"

#include "engine/timed_wait.h"

SyncEvent::SyncEvent(EventReset reset, bool signalled) : m_reset(reset), m_signalled(signalled) {}

void SyncEvent::open(bool signalled)
{
    std::lock_guard guard(m_lock);
    m_open = true;
    m_signalled = signalled;
}

void SyncEvent::close()
{
    {
        std::lock_guard guard(m_lock);
        m_open = false;
        m_signalled = false;
    }
    // Every waiter has to learn of the closing, whatever the reset kind.
    m_changed.notify_all();
}

bool SyncEvent::is_open() const
{
    std::lock_guard guard(m_lock);
    return m_open;
}

bool SyncEvent::set()
{
    {
        std::lock_guard guard(m_lock);
        if (!m_open)
            return false;
        m_signalled = true;
    }
    // One waiter will consume the signal, so waking more is pointless. With nobody waiting, the
    // signal stays for the next wait.
    if (m_reset == EventReset::automatic)
        m_changed.notify_one();
    else
        m_changed.notify_all();
    return true;
}

bool SyncEvent::reset()
{
    std::lock_guard guard(m_lock);
    if (!m_open)
        return false;
    m_signalled = false;
    return true;
}

bool SyncEvent::wait(std::optional<int> timeout_ms)
{
    std::unique_lock guard(m_lock);
    const auto done = [this] { return m_signalled || !m_open; };
    if (!wait_until_ready(m_changed, guard, timeout_ms, done) || !m_open)
        return false;
    // Still under the lock, so two waiters cannot take the same signal.
    if (m_reset == EventReset::automatic)
        m_signalled = false;
    return true;
}
