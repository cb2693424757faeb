/*
 * Converts local_now to Qt types without its milliseconds, so a replaced clock applies here too.
 */
#include "engine/local_date_time.h"

#include "engine/local_clock.h"

#include <QTime>

QDateTime local_date_time()
{
    const LocalDateTime now = local_now();
    return QDateTime(QDate(now.year, now.month, now.day), QTime(now.hour, now.minute, now.second));
}

QDate local_today()
{
    return local_date_time().date();
}
