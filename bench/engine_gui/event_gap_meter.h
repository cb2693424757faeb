#pragma once

#include <QTimer>
#include <algorithm>
#include <chrono>

// Stands for the window's events with a 1 ms repeating timer and keeps the longest gap between
// two of its ticks: the longest time the thread went without handling an event.
class EventGapMeter final
{
  public:
    using Clock = std::chrono::steady_clock;

    EventGapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note_event(); });
        m_timer.start(1);
    }

    // Starts a new measurement from now.
    void restart()
    {
        m_last = Clock::now();
        m_longest = Clock::duration::zero();
        m_ticks = 0;
        m_counting = true;
    }

    // Ends the measurement now; later gaps no longer count.
    void finish()
    {
        note_event();
        m_counting = false;
    }

    double longest_ms() const
    {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }
    int ticks() const { return m_ticks; }

  private:
    void note_event()
    {
        if (!m_counting)
            return;
        const Clock::time_point now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_ticks;
    }

    QTimer m_timer;
    Clock::time_point m_last = Clock::now();
    Clock::duration m_longest{};
    int m_ticks = 0;
    bool m_counting = true;
};
