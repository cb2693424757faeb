#include "rules/daily_sends.h"

#include "engine/local_clock.h"
#include "history/send_recording.h"

#include <QDate>

int sends_today()
{
    const LocalDateTime now = local_now();
    return recorded_successes_on(QDate(now.year, now.month, now.day));
}
