#pragma once

#include <QString>
#include <utility>

class SendHistory;

// A shop's budget of successful sends for the day: the shop's sending rules' daily limit (0: none)
// against its successful sends of today (local calendar day). The history owns that count, earlier
// runs' sends included, so a restart does not reset it; the budget only asks it, and only when a
// limit is set or the count is wanted.
class DailyBudget final
{
  public:
    // `shop_account` is the account the shop is logged in as, which its records carry.
    DailyBudget(SendHistory& history, QString shop_account, int limit)
        : m_history(history), m_shop_account(std::move(shop_account)), m_limit(limit)
    {}

    int limit() const { return m_limit; }
    int sent() const;
    // Whether no further success fits in the day.
    bool used_up() const;

  private:
    SendHistory& m_history;
    QString m_shop_account;
    int m_limit;
};
