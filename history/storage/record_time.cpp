#include "history/storage/record_time.h"

#include "engine/local_clock.h"

#include <QTime>

QDate local_today()
{
    const LocalDateTime now = local_now();
    return QDate(now.year, now.month, now.day);
}

QString record_time_now()
{
    const LocalDateTime now = local_now();
    return QDate(now.year, now.month, now.day).toString(kRecordDayFormat) + QLatin1Char(' ') +
           QTime(now.hour, now.minute, now.second).toString(QStringLiteral("HH:mm:ss"));
}
