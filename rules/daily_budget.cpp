#include "rules/daily_budget.h"

#include "history/storage/record_time.h"
#include "history/storage/send_history.h"

int DailyBudget::sent()
{
    if (m_sent < 0)
        m_sent = m_history.successes_on(local_today());
    return m_sent;
}

bool DailyBudget::used_up()
{
    return m_limit > 0 && sent() >= m_limit;
}

void DailyBudget::count_success()
{
    if (m_limit == 0)
        return;
    sent();
    ++m_sent;
}
