#pragma once

#include <optional>

// Where the automatic sending stands: idle before the first start and after a stop, running,
// waiting for the work in flight to end before it holds, holding.
enum class RunPhase
{
    idle,
    running,
    pausing,
    paused,
};

// What moves the run from one phase to another.
enum class RunEvent
{
    start,         // a cycle starts, from auto-send or the countdown
    pause,         // the pause button while the run goes on
    pause_settled, // the work in flight when the pause was clicked has ended
    resume,        // the pause button while the run is pausing or paused
    stop,          // the stop button
};

struct RunTransition
{
    RunPhase from;
    RunEvent event;
    RunPhase to;
};

// Every move the run makes; any other event leaves the phase as it is. A resume or a stop clicked
// while a pause waits has moved the phase on by the time the wait ends, so the settled pause finds
// no row and changes nothing: the later click wins.
inline constexpr RunTransition kRunTransitions[] = {
    {RunPhase::idle, RunEvent::start, RunPhase::running},
    {RunPhase::running, RunEvent::pause, RunPhase::pausing},
    {RunPhase::pausing, RunEvent::pause_settled, RunPhase::paused},
    {RunPhase::pausing, RunEvent::resume, RunPhase::running},
    {RunPhase::paused, RunEvent::resume, RunPhase::running},
    {RunPhase::running, RunEvent::stop, RunPhase::idle},
    {RunPhase::pausing, RunEvent::stop, RunPhase::idle},
    {RunPhase::paused, RunEvent::stop, RunPhase::idle},
};

// The phase `event` leads to from `from`, or none when the table has no such move.
std::optional<RunPhase> next_phase(RunPhase from, RunEvent event);

// How a cycle fetches its visitor pages: one after another on the window thread, or on a worker
// pool while the window keeps handling events.
enum class FetchMode
{
    page_by_page,
    pooled,
};

// The automatic sending's state. The shop's run owns it and the operation page only shows it:
// nothing here is read back from a control.
struct RunState
{
    RunPhase phase = RunPhase::idle;
    // Seconds counted since the countdown was last armed.
    int countdown_elapsed = 0;
    // The seller's send frequency in minutes, at least one: what the countdown counts down from.
    // It follows the box's text whenever that gives a frequency; an emptied or half-typed text
    // that gives none leaves it as it was.
    double frequency_minutes = 30;
    // The handle of the worker pool of the running cycle; 0 while there is none.
    int current_pool = 0;
    // The cycle awaits the reply of a request of its own (the count, a page fetched on the window
    // thread, a send): a pause clicked meanwhile settles when the cycle next looks.
    bool request_in_flight = false;
    // The cycle is in its sending phase: the request it awaits there is a coupon send.
    bool sending = false;
    // One cycle at a time: a start that arrives while one runs waits here until it returns.
    bool cycle_running = false;
    std::optional<FetchMode> pending_start;
    // Auto-send was pressed while the coupon table was being refilled; it starts once it is.
    bool start_after_refresh = false;
    // Raised by each stop; a cycle's stop ticket compares it with the value at its start.
    int stops = 0;

    // Moves the phase by the transition table; false when it has no move for `event` here.
    bool apply(RunEvent event);
    bool paused() const { return phase == RunPhase::paused; }
    // A cycle holds where it is, asking nothing of the marketplace, until a resume or a stop.
    bool held() const { return phase == RunPhase::pausing || phase == RunPhase::paused; }
};

// Marks a request of the cycle that awaits its reply on the window thread.
class RequestInFlight final
{
  public:
    explicit RequestInFlight(RunState& run) : m_run(run) { m_run.request_in_flight = true; }
    ~RequestInFlight() { m_run.request_in_flight = false; }
    RequestInFlight(const RequestInFlight&) = delete;
    RequestInFlight& operator=(const RequestInFlight&) = delete;

  private:
    RunState& m_run;
};

// Whether the stop control has ended the cycle that took this ticket at its start. Checked after
// every call that handles window events, since the stop may have run inside it.
class StopTicket final
{
  public:
    explicit StopTicket(const RunState& run) : m_run(run), m_stops(run.stops) {}
    bool stopped() const { return m_run.stops != m_stops; }

  private:
    const RunState& m_run;
    int m_stops;
};
