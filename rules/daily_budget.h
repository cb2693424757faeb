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
    // `shop` is the shop's key (ShopScope::record_key), which its records carry.
    DailyBudget(SendHistory& history, QString shop, int limit)
        : m_history(history), m_shop(std::move(shop)), m_limit(limit)
    {}

    int limit() const { return m_limit; }
    int sent() const;
    // Whether no further success fits in the day.
    bool used_up() const;

  private:
    SendHistory& m_history;
    QString m_shop;
    int m_limit;
};
