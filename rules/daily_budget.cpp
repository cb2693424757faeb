#include "rules/daily_budget.h"

#include "history/storage/record_time.h"
#include "history/storage/send_history.h"

int DailyBudget::sent() const
{
    return m_history.successes_on(local_today(), m_shop);
}

bool DailyBudget::used_up() const
{
    return m_limit > 0 && sent() >= m_limit;
}
