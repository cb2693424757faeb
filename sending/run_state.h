#pragma once

#include <optional>

// Where the automatic sending stands: idle before the first start and after a stop, running,
// waiting for the pool to pause, paused.
enum class RunPhase
{
    idle,
    running,
    pausing,
    paused,
};

// How a cycle fetches its visitor pages: one after another on the window thread, or on a worker
// pool while the window keeps handling events.
enum class FetchMode
{
    page_by_page,
    pooled,
};

// The automatic sending's state. The run controls own it and the operation page only shows it:
// nothing here is read back from a control.
struct RunState
{
    RunPhase phase = RunPhase::idle;
    // Seconds counted since the countdown was last armed.
    int countdown_elapsed = 0;
    // The handle of the worker pool of the running cycle; 0 while there is none.
    int current_pool = 0;
    // One cycle at a time: a start that arrives while one runs waits here until it returns.
    bool cycle_running = false;
    std::optional<FetchMode> pending_start;
    // Raised by each stop; a cycle's stop ticket compares it with the value at its start.
    int stops = 0;

    bool paused() const { return phase == RunPhase::paused; }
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
