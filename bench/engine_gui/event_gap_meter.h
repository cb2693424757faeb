#pragma once

#include "bench/engine_gui/stall_stacks.h"

#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Stands for the window's events with a 1 ms repeating timer and keeps the longest gap between
// two of its ticks: the longest time the thread went without handling an event. Given a function
// that tells the phase of what is measured, it keeps the longest gap per phase, each gap counted
// in the phase it ended in. With BENCH_STALL_STACKS_MS set to a number of milliseconds, the stacks
// of every gap longer than that go to stderr (see StallStacks).
class EventGapMeter final
{
  public:
    using Clock = std::chrono::steady_clock;

    explicit EventGapMeter(std::function<int()> phase = {}, int phases = 1)
        : m_phase(std::move(phase)), m_longest(static_cast<std::size_t>(std::max(phases, 1)))
    {
        bool stacks_asked = false;
        const int stacks_threshold_ms =
            qEnvironmentVariableIntValue("BENCH_STALL_STACKS_MS", &stacks_asked);
        if (stacks_asked)
            m_stall_stacks =
                std::make_unique<StallStacks>(std::chrono::milliseconds(stacks_threshold_ms));
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note_event(); });
        m_timer.start(1);
    }

    // Starts a new measurement from now.
    void restart()
    {
        if (m_stall_stacks)
            m_stall_stacks->beat();
        m_last = Clock::now();
        std::fill(m_longest.begin(), m_longest.end(), Clock::duration::zero());
        m_ticks = 0;
        m_counting = true;
    }

    // Ends the measurement now, when what is measured has returned: the time since the last
    // handled event is a gap too, the one a call that ends without handling events would hide.
    void finish()
    {
        note_event();
        m_counting = false;
    }

    double longest_ms(int phase = 0) const
    {
        return std::chrono::duration<double, std::milli>(m_longest[static_cast<std::size_t>(phase)])
            .count();
    }
    // The longest gap in any phase.
    double longest_overall_ms() const
    {
        return std::chrono::duration<double, std::milli>(
                   *std::max_element(m_longest.begin(), m_longest.end()))
            .count();
    }
    int ticks() const { return m_ticks; }

  private:
    void note_event()
    {
        if (m_stall_stacks)
            m_stall_stacks->beat();
        if (!m_counting)
            return;
        const Clock::time_point now = Clock::now();
        const int phase =
            m_phase ? std::clamp(m_phase(), 0, static_cast<int>(m_longest.size()) - 1) : 0;
        Clock::duration& longest = m_longest[static_cast<std::size_t>(phase)];
        longest = std::max(longest, now - m_last);
        m_last = now;
        ++m_ticks;
    }

    std::function<int()> m_phase;
    std::unique_ptr<StallStacks> m_stall_stacks;
    QTimer m_timer;
    Clock::time_point m_last = Clock::now();
    std::vector<Clock::duration> m_longest;
    int m_ticks = 0;
    bool m_counting = false;
};
