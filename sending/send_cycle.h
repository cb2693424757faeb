#pragma once

#include "sending/run_state.h"

#include <memory>

class CollectedVisitors;
class RunNotices;
class SessionRenewal;
class PageTaskTarget;
class SendHistory;
class SessionState;
class ShopClient;
class StopTicket;
struct OperationControls;
struct SendRules;

// What the cycle has counted: the visitors the service reported, the pages they fill, the pages
// fetched at a time and the successful sends of the sending phase. All 0 before the first cycle.
struct CycleCounts
{
    int success_count;
    int visitor_total;
    int page_count;
    int fetch_parallelism;
};

// One pass of the automatic sending: fetch the shop's recent visitors, then send the coupon
// selected in the coupon table to every visitor who may still get one, recording each row in the
// history. One cycle runs at a time: a start that arrives while a cycle runs (from a handler run
// inside it) starts its cycle once the running one has returned, and several such starts start
// one cycle.
class SendCycle final
{
  public:
    SendCycle(const ShopClient& shop, const SessionState& session, SendHistory& history,
              RunState& run, const OperationControls& controls);
    SendCycle(const SendCycle&) = delete;
    SendCycle& operator=(const SendCycle&) = delete;

    // Who started a cycle: only the seller's own click may answer with a message box.
    enum class StartedBy
    {
        seller,
        program,
    };
    void start(FetchMode mode, StartedBy by = StartedBy::seller);
    // Where a cycle whose requests the marketplace refuses turns for a fresh session, and what
    // tells the seller of the run outside the window; either may be missing.
    void set_session_renewal(SessionRenewal* renewal) { m_renewal = renewal; }
    void set_notices(RunNotices* notices) { m_notices = notices; }
    // Ends every cycle that is running at its next step: it starts no further request, sends
    // nothing more and leaves the countdown alone; pages not yet fetched ask for nothing, and a
    // start that waits for it is dropped. A coupon send in flight still has its reply shown and
    // recorded. The stop control calls this.
    void end_running_cycles();

    CycleCounts& counts() { return m_counts; }

  private:
    void run_cycle(FetchMode mode, StartedBy by, bool renewed);
    // A run that lacks only its coupon list asks for it again: the cycle starts once it is back;
    // without it the log says so and the countdown brings the next try.
    void ask_for_coupons(FetchMode mode);
    // After a reply that means the marketplace no longer accepts the session: true when a fresh
    // session lets the cycle go on; otherwise the session is given up.
    bool renew_refused_session();
    void show_running();
    // A pause clicked while a request of the cycle awaited its reply takes hold once it is in.
    void settle_pause() const;
    // Each returns false when the cycle was stopped meanwhile.
    bool hold_while_paused(const StopTicket& ticket) const;
    bool fetch_page_by_page(CollectedVisitors& visitors, const StopTicket& ticket);
    bool fetch_pooled(const std::shared_ptr<CollectedVisitors>& visitors, const StopTicket& ticket);
    bool send_to_visitors(CollectedVisitors& collected, const SendRules& rules,
                          const StopTicket& ticket);
    void show_fetch_progress(const CollectedVisitors& visitors) const;

    const ShopClient& m_shop;
    const SessionState& m_session;
    SendHistory& m_history;
    RunState& m_run;
    const OperationControls& m_controls;
    CycleCounts m_counts{};
    // The target of the pooled fetch in progress, closed by a stop; none outside that fetch.
    PageTaskTarget* m_page_target = nullptr;
    SessionRenewal* m_renewal = nullptr;
    RunNotices* m_notices = nullptr;
};
