#pragma once

#include "engine/task.h"
#include "sending/cycle_report.h"
#include "sending/run_state.h"
#include "ui/run_log.h"
#include "ui/shop_scope.h"

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

class CollectedVisitors;
class Countdown;
class CouponList;
class CouponRefresher;
class DayTally;
class SendHistory;
class SessionRenewal;
class SessionState;
class ShopClient;
class VisitorFetch;
struct SendRules;
struct VisitorRecord;

// One pass of the automatic sending: fetch the shop's recent visitors, then send the chosen
// coupon to every visitor who may still get one, recording each row in the history. It reports
// what it does (rows, progress, counts, log entries, the events the seller is told of) as
// signals. A cycle is a task on the window thread that returns to the window's event loop between
// its steps: its exchanges run off the window thread, and its holds and spacing are timers, so
// cycles of other shops and every click go on meanwhile. One cycle runs at a time: a start that
// arrives while a cycle runs starts its cycle once the running one has ended, and several such
// starts start one cycle. Destroying the cycle ends a running one where it waits: the reads in
// flight are aborted, an exchange still in flight is waited out, and the cycle is never resumed.
class SendCycle final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SendCycle)

  public:
    // Every part given must outlive the cycle; the run state outlives it too.
    SendCycle(const ShopClient& shop, const SessionState& session, SendHistory& history,
              const ShopScope& scope, RunState& run, Countdown& countdown, CouponList& coupons,
              CouponRefresher& refresher, QObject* parent = nullptr);
    ~SendCycle() override;

    // Begins a cycle and returns at its first wait; the run state's cycle_running says when it has
    // ended. A cycle opens no box: what keeps it from sending (no login, no coupon list yet) goes
    // to the log, and the countdown brings the next try.
    void start(FetchMode mode);
    // Where a cycle whose requests the marketplace refuses turns for a fresh session; may be
    // missing.
    void set_session_renewal(SessionRenewal* renewal) { m_renewal = renewal; }
    // The program's own record of the day's sends, which the daily budget counts beside the
    // history; without one the budget counts the history alone. Must outlive the cycle.
    void set_day_tally(DayTally* tally) { m_tally = tally; }
    DayTally* day_tally() const { return m_tally; }
    // Ends every cycle that is running at its next step: it starts no further request, sends
    // nothing more and leaves the countdown alone; pages not yet fetched ask for nothing, and a
    // start that waits for it is dropped. A coupon send in flight still has its reply shown and
    // recorded. A stop calls this.
    void end_running_cycles();

    CycleCounts& counts() { return m_counts; }

  signals:
    // The run's phase moved.
    void phase_changed();
    // A cycle that fetches has begun: the last cycle's rows and counts are gone.
    void began();
    void visitor_total_known(int total);
    void progress(CycleProgress progress);
    void row_added(const VisitorRow& row);
    void row_done(int index, SendOutcome outcome);
    void successes_counted(int successes);
    void logged(const RunLogEntry& entry);
    // For the notices outside the window: a visitor count came back, or the coupon list that a
    // run without one asked for at its due time (`unreachable`: no reply at all), a send came back
    // (`failed`: not answered, or answered with the login page), the day's budget was reached.
    void count_done(bool unreachable);
    void send_done(bool failed);
    void budget_reached();

  private:
    // The cycle started, then the ones started while it ran.
    Task<> run_cycles(FetchMode mode);
    Task<> run_cycle(FetchMode mode, bool renewed);
    // A run that lacks only its coupon list asks for it again: the cycle starts once it is back;
    // without it the log says so and the countdown brings the next try.
    void ask_for_coupons(FetchMode mode);
    // After a reply that means the marketplace no longer accepts the session: ends true when a
    // fresh session lets the cycle go on; otherwise the session is given up.
    Task<bool> renew_refused_session();
    void apply(RunEvent event);
    // A pause clicked while a request of the cycle awaited its reply, or while pages of its pool
    // were being fetched, takes hold once they are in.
    void settle_pause();
    // Each ends false when the cycle was stopped meanwhile.
    Task<bool> hold_while_paused(StopTicket ticket);
    Task<bool> fetch_visitors(FetchMode mode, std::shared_ptr<CollectedVisitors> visitors,
                              StopTicket ticket);
    Task<bool> send_to_visitors(std::shared_ptr<CollectedVisitors> collected, SendRules rules,
                                StopTicket ticket);
    // Settles the shop's sends an earlier run left under way, by what this cycle's visitors say.
    void settle_earlier_sends(const std::vector<VisitorRecord>& visitors);
    // The rules of this cycle, or nothing when it sends nothing: its rules are not sound, or it
    // came due outside the sending hours. The log says which.
    Task<std::optional<SendRules>> rules_for_this_cycle();
    void log(const QString& text, bool end_line = false);

    const ShopClient& m_shop;
    const SessionState& m_session;
    SendHistory& m_history;
    const ShopScope& m_scope;
    RunState& m_run;
    Countdown& m_countdown;
    CouponList& m_coupons;
    CouponRefresher& m_refresher;
    CycleCounts m_counts;
    // The running cycle, or the last one, which has ended.
    Task<> m_cycles;
    // The fetch in progress, closed by a stop; none outside it.
    VisitorFetch* m_fetch = nullptr;
    SessionRenewal* m_renewal = nullptr;
    DayTally* m_tally = nullptr;
};
