#include "rules/daily_budget.h"

#include "history/storage/record_time.h"
#include "history/storage/send_history.h"
#include "rules/day_tally.h"

#include <algorithm>

void DailyBudget::count_in(DayTally& tally)
{
    m_tally = &tally;
}

int DailyBudget::sent() const
{
    const QDate today = local_today();
    const int counted = m_history.successes_on(today, m_shop);
    return m_tally ? std::max(counted, m_tally->count(today, m_shop).sent) : counted;
}

bool DailyBudget::used_up() const
{
    return m_limit > 0 && sent() >= m_limit;
}

Task<bool> DailyBudget::reserve()
{
    if (!m_tally)
        co_return true;
    m_reserved_on = local_today();
    const bool kept = co_await m_tally->reserve(m_reserved_on, m_shop);
    // Without a limit the count only informs; with one, a send that nothing can count may not go.
    const bool counted = m_history.counts_earlier_runs() ||
                         (kept && m_tally->count(m_reserved_on, m_shop).whole);
    if (m_limit == 0 || counted)
        co_return true;
    co_await m_tally->release(m_reserved_on, m_shop);
    co_return false;
}

Task<> DailyBudget::settle(bool succeeded)
{
    if (!m_tally || succeeded)
        co_return;
    co_await m_tally->release(m_reserved_on, m_shop);
}
