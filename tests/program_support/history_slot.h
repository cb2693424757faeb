#pragma once

#include "history/storage/send_history.h"

// The history a test's program records into: none until the test hands it one, as a program
// whose history could not be opened records nothing and counts no sends.
class HistorySlot final : public SendHistory
{
  public:
    void use(SendHistory* history) { m_history = history; }

    void record(const SendRecord& record) override
    {
        if (m_history)
            m_history->record(record);
    }
    int successes_on(QDate day, const QString& shop_account) override
    {
        return m_history ? m_history->successes_on(day, shop_account) : 0;
    }
    bool counts_earlier_runs() const override
    {
        return m_history && m_history->counts_earlier_runs();
    }

  private:
    SendHistory* m_history = nullptr;
};
