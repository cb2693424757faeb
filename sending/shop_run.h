#pragma once

#include "coupons/coupon_list.h"
#include "coupons/coupon_refresher.h"
#include "engine/task.h"
#include "sending/countdown.h"
#include "sending/cycle_report.h"
#include "sending/run_state.h"
#include "sending/send_cycle.h"
#include "ui/shop_scope.h"

#include <QObject>
#include <QString>
#include <vector>

class SendHistory;
class SessionState;
class ShopClient;

// A shop's automatic sending, without widgets: its coupons and the one chosen, its frequency,
// its countdown, the run's phase, the visitor rows of the last cycle with their outcomes and its
// counts. Decides when send cycles run and lets the seller start, pause, resume and stop them;
// every change is signalled, so that the pages show it whether they are there or not. Its waits
// return to the window's event loop, so runs of several shops go on side by side; destroying it
// ends its cycle where it waits (see SendCycle).
class ShopRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShopRun)

  public:
    // The shop client and the history must outlive the run; `scope` is where the shop keeps its
    // frequency, its rules and its run mark in the settings.
    ShopRun(const ShopClient& shop, SendHistory& history, ShopScope scope,
            QObject* parent = nullptr);
    ~ShopRun() override;

    // Who asks for a start. A box answers only the seller's own click; what the program starts by
    // itself (全部开始 for each shop) is told in the log, as no one may be there to close a box.
    enum class StartedBy
    {
        seller,
        program,
    };
    // Auto-send: the first cycle now, the next ones by the countdown. Does nothing while a run is
    // on, as the button then does. A shop without a login or without coupons starts nothing: the
    // seller is told by a box, the program's start in the log, and only the seller's click marks
    // the run to go on after a restart all the same.
    void auto_send(StartedBy by = StartedBy::seller);
    // A run that was on when the program ended goes on once its kept login is found: from the
    // moment it is awaited, what the login brings is the program's, told in the log.
    void await_resumption() { m_resumption_awaited = true; }
    // The kept login is found: the run is on from now, whatever its first cycle finds, and a coupon
    // list that has not come yet is asked for again at each due time.
    void resume_run();
    void countdown_tick();
    // The seller edits the frequency: the countdown starts over, and a text that gives a frequency
    // becomes the frequency at once; any other is left as typed until the edit ends.
    void frequency_edited(const QString& text);
    // The seller has finished editing the frequency: a text that gives none becomes "1".
    void frequency_finished(const QString& text);
    // Pause while running, resume while pausing or paused; nothing while idle.
    void pause_or_resume();
    // Stops the run; an idle run stays stopped and is no longer marked to go on after a restart.
    void stop();
    // Stops the run as the stop button does, for the program's ending, and starts no cycle after
    // it: a run that was on stays marked so, and the next start picks it up again when the seller
    // chose so.
    void stop_for_ending();

    // Where the shop keeps its values in the settings.
    const ShopScope& scope() const { return m_scope; }
    // Whether something of the run is under way that refers to it: a start or a cycle, a refresh
    // of the coupon list, the run mark being written.
    bool busy() const;
    // The settings hold the last mark of whether the run is on: no write of it is in progress.
    bool run_mark_written() const { return m_mark_writer.done(); }
    // A start is writing its mark before its cycle begins, or a cycle runs.
    bool cycle_underway() const { return m_starting || m_state.cycle_running; }
    RunState& state() { return m_state; }
    const RunState& state() const { return m_state; }
    RunPhase phase() const { return m_state.phase; }
    // The run is on by the program's own start, which no seller waits on: what it finds goes to
    // the log, never into a box.
    bool on_by_program() const
    {
        return m_resumption_awaited || (m_state.phase != RunPhase::idle && m_by_program);
    }
    Countdown& countdown() { return m_countdown; }
    const Countdown& countdown() const { return m_countdown; }
    // What the countdown has left before the next cycle, by the seller's frequency.
    qint64 seconds_to_next_cycle() const { return m_countdown.seconds_left(); }
    // The frequency as the seller wrote it and the settings keep it.
    const QString& frequency_text() const { return m_frequency_text; }
    CouponList& coupons() { return m_coupons; }
    CouponRefresher& refresher() { return m_refresher; }
    SendCycle& cycle() { return m_cycle; }

    const std::vector<VisitorRow>& visitor_rows() const { return m_rows; }
    const CycleProgress& progress() const { return m_progress; }
    // The visitors and the successful sends of the last cycle, as its page shows them.
    int visitor_total() const { return m_visitor_total; }
    int success_count() const { return m_success_count; }
    // The day's successful sends, as the history counts them.
    int successes_today() const;

  signals:
    void phase_changed();
    // The stop control has stopped the run.
    void stopped();
    // The seller's own start did not begin: the page answers it with a box.
    void start_refused(StartRefusal reason);
    void rows_cleared();
    void row_added(int index);
    void row_changed(int index);
    void progress_changed();
    void counts_changed();
    // The frequency's text changed otherwise than by the seller's typing.
    void frequency_text_changed();
    // A row was recorded: the day's count of successes may have changed.
    void successes_today_changed();
    // An entry for the run log, from the run, its cycle or its coupon refresher.
    void logged(const RunLogEntry& entry);

  private:
    void start_after_refresh();
    // Whether a start starts a cycle now; during a refresh of the coupon list it starts one once
    // the list is back.
    bool may_start_now(StartedBy by);
    // Why a start cannot begin now, told as `by` is told; none when it can.
    bool refuse_start(StartedBy by);
    // Marks the run as on, then starts its first cycle unless a stop came meanwhile.
    Task<> start_once_marked(StartedBy by);
    // Keeps whether the run is on for the next start. The settings file is synced to disk off the
    // window thread, which a busy disk makes longer than a frame; a mark asked for while another
    // is written follows it, so that the file keeps the last one.
    void mark_run_was_on(bool on);
    Task<> write_run_marks();
    void stop_run();
    void pause();
    void resume();
    // Moves the run by `event`; false when the phase has no such move.
    bool apply(RunEvent event);
    void show_progress(CycleProgress progress);
    void connect_cycle();

    const ShopClient& m_shop;
    SendHistory& m_history;
    const ShopScope m_scope;
    RunState m_state;
    bool m_ending = false;
    // A click on auto-send is marking the run as on; clicks meanwhile start nothing more.
    bool m_starting = false;
    bool m_run_mark = false;
    // Whether the run on now, or the start awaiting the coupon list, is the program's own.
    bool m_by_program = false;
    bool m_resumption_awaited = false;
    QString m_frequency_text;
    Countdown m_countdown;
    CouponList m_coupons;
    CouponRefresher m_refresher;
    SendCycle m_cycle;
    std::vector<VisitorRow> m_rows;
    CycleProgress m_progress;
    int m_visitor_total = 0;
    int m_success_count = 0;
    // Last, so that they end first: the start that awaits its mark and the mark being written.
    Task<> m_start;
    Task<> m_mark_writer;
};
