#pragma once

#include "engine/task.h"

#include <QDate>
#include <QString>
#include <utility>

class DayTally;
class SendHistory;

// A shop's budget of successful sends for the day: the shop's sending rules' daily limit (0: none)
// against its successful sends of today (local calendar day). The history counts them, earlier
// runs' sends included, and so does the program's own record of the day's sends where the budget
// is given one: the budget takes the larger count, so that a restart does not reset it whatever
// became of the history.
class DailyBudget final
{
  public:
    // `shop` is the shop's key (ShopScope::record_key), which its records carry.
    DailyBudget(SendHistory& history, QString shop, int limit)
        : m_history(history), m_shop(std::move(shop)), m_limit(limit)
    {}

    // Counts in the record `tally` too, where the shop's sends go under its key; the tally must
    // outlive the budget.
    void count_in(DayTally& tally);

    int limit() const { return m_limit; }
    int sent() const;
    // Whether no further success fits in the day.
    bool used_up() const;

    // Before a send goes out: counts it in the record, so that it is counted even if the reply
    // never comes. Ends false when the send may not go: a limit is set and neither the history
    // nor a record on disk can count it (that send is then not counted).
    Task<bool> reserve();
    // After the send's reply: a send that did not succeed is taken back from the record.
    Task<> settle(bool succeeded);

  private:
    SendHistory& m_history;
    QString m_shop;
    int m_limit;
    DayTally* m_tally = nullptr;
    // The day of the send reserved last, which its reply settles.
    QDate m_reserved_on;
};
