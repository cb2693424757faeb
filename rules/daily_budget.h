#pragma once

class SendHistory;

// The day's budget of successful sends: the sending rules' daily limit (0: none) against the
// successful sends of today (local calendar day). The history owns that count, earlier runs'
// sends included, so a restart does not reset it; the budget only asks it, and only when a limit
// is set or the count is wanted.
class DailyBudget final
{
  public:
    DailyBudget(SendHistory& history, int limit) : m_history(history), m_limit(limit) {}

    int limit() const { return m_limit; }
    int sent() const;
    // Whether no further success fits in the day.
    bool used_up() const;

  private:
    SendHistory& m_history;
    int m_limit;
};
