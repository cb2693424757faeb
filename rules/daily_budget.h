#pragma once

class SendHistory;

// The day's budget of successful sends: the sending rules' daily limit (0: none) against the
// sends of today (local calendar day) that the history counts, so a restart does not reset it.
// The history is asked once, and only when a limit is set or the count is wanted.
class DailyBudget final
{
  public:
    DailyBudget(SendHistory& history, int limit) : m_history(history), m_limit(limit) {}

    int limit() const { return m_limit; }
    int sent();
    // Whether no further success fits in the day.
    bool used_up();
    // A success of the running cycle, counted on top of what the history held at first.
    void count_success();

  private:
    SendHistory& m_history;
    int m_limit;
    int m_sent = -1;
};
