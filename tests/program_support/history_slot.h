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
    void flush() override
    {
        if (m_history)
            m_history->flush();
    }
    int successes_on(QDate day, const QString& shop) override
    {
        return m_history ? m_history->successes_on(day, shop) : 0;
    }
    SettledSends
    settle_earlier_sends(const QString& shop,
                         const std::function<bool(const QString&, const QString&)>& served) override
    {
        return m_history ? m_history->settle_earlier_sends(shop, served) : SettledSends{};
    }
    bool counts_earlier_runs() const override
    {
        return m_history && m_history->counts_earlier_runs();
    }

  private:
    SendHistory* m_history = nullptr;
};
