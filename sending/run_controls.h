#pragma once

#include "sending/operation_controls.h"
#include "sending/run_state.h"
#include "sending/send_cycle.h"

#include <QObject>

class CouponRefresher;
class MainWindow;
class SendHistory;
class SessionState;
class ShopClient;

// Decides when send cycles run and lets the seller start, pause, resume and stop them: the
// auto-send button, the countdown, the frequency box and the pause and stop buttons. Owns the
// run's state and the send cycle, which it gives what the cycle uses.
class RunControls final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RunControls)

  public:
    RunControls(MainWindow& window, const ShopClient& shop, const SessionState& session,
                SendHistory& history, CouponRefresher& refresher);

    void auto_send();
    void countdown_tick();
    // The seller edits the frequency box: the countdown starts over, and a text that gives a
    // frequency becomes the frequency at once; any other is left as typed until the edit ends.
    void frequency_changed();
    // The seller has finished editing the frequency box (it lost the focus, or Enter).
    void frequency_finished();
    void pause_or_resume();
    void stop();
    // Stops the run as the stop button does, for the program's ending, and starts no cycle after
    // it: a run that was on stays marked so, and the next start picks it up again when the seller
    // chose so.
    void stop_for_ending();

    RunState& state() { return m_state; }
    // What the countdown has left before the next cycle, by the seller's frequency.
    qint64 seconds_to_next_cycle() const;
    const OperationControls& controls() const { return m_controls; }
    SendCycle& cycle() { return m_cycle; }

  private:
    void start_after_refresh();
    void stop_run();
    void pause();
    void resume();
    // Moves the run by `event` and shows its state; false when the phase has no such move.
    bool apply(RunEvent event);

    const ShopClient& m_shop;
    OperationControls m_controls;
    RunState m_state;
    bool m_ending = false;
    SendCycle m_cycle;
};
