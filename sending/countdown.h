#pragma once

#include "sending/run_state.h"

#include <QObject>
#include <QtGlobal>

class QTimer;

// What the countdown label says: the seconds left at the last tick, or what the run waits for.
enum class CountdownShown
{
    stopped,
    seconds_left,
    awaiting_cycle,
    refreshing_coupons,
};

// The countdown to a run's next cycle: armed or not, and what the page shows of it; the seconds
// counted and the frequency they count toward are the run's state. It ticks once a second while
// armed; the run starts a cycle when nothing is left.
class Countdown final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Countdown)

  public:
    // The state must outlive the countdown.
    explicit Countdown(RunState& run, QObject* parent = nullptr);

    bool armed() const { return m_armed; }
    // The countdown ticks on each second while the run goes on; a pausing or paused run holds it.
    void resume(RunPhase phase);
    void disarm();
    // Counts from the start again (a new frequency, a stop, a cycle come due).
    void restart() { m_run.countdown_elapsed = 0; }
    // One more second has passed; returns what is left, which it shows.
    qint64 tick();
    // What is left before the next cycle, by the run's frequency.
    qint64 seconds_left() const;

    CountdownShown shown() const { return m_shown; }
    qint64 shown_seconds() const { return m_shown_seconds; }
    void show(CountdownShown shown);

  signals:
    void ticked();
    // Armed, disarmed, or what it shows has changed.
    void changed();

  private:
    void arm(bool armed);

    RunState& m_run;
    QTimer* m_timer;
    bool m_armed = false;
    CountdownShown m_shown = CountdownShown::stopped;
    qint64 m_shown_seconds = 0;
};
