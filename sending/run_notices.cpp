/*
 * Counts failures in a row and hands notices to the notifier, with one success resetting its
 * count.
 */
#include "sending/run_notices.h"

#include "ui/desktop_notifier.h"

void RunNotices::count_done(bool unreachable)
{
    m_unreachable_cycles = unreachable ? m_unreachable_cycles + 1 : 0;
    // Equality makes a streak notify once: the third unreachable cycle does, the fourth does not,
    // until a reachable one starts the count over.
    if (m_unreachable_cycles == kUnreachableCycles)
        m_notifier.notify(NoticeKind::service_unreachable, m_shop);
}

void RunNotices::send_done(bool failed)
{
    m_failed_sends = failed ? m_failed_sends + 1 : 0;
    if (m_failed_sends == kFailedSends)
        m_notifier.notify(NoticeKind::sends_failing, m_shop);
}

void RunNotices::budget_reached()
{
    m_notifier.notify(NoticeKind::daily_limit_reached, m_shop);
}

void RunNotices::login_lost()
{
    m_notifier.notify(NoticeKind::login_lost, m_shop);
}

void RunNotices::login_back()
{
    m_notifier.notify(NoticeKind::login_back, m_shop);
}
