#include "history/storage/record_time.h"

#include <QDateTime>
#include <QTime>

QString record_time_now()
{
    return local_date_time().toString(kRecordDayFormat + QStringLiteral(" HH:mm:ss"));
}

qint64 record_seconds(const QString& record_time)
{
    // Read as UTC from the start: a local time that daylight saving skips is still a record time.
    const QDateTime time(record_day(record_time),
                         QTime::fromString(record_time.mid(11), QStringLiteral("HH:mm:ss")),
                         Qt::UTC);
    return time.isValid() ? time.toSecsSinceEpoch() : 0;
}

qint64 day_start_seconds(QDate day)
{
    return QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

QDate record_day(const QString& record_time)
{
    return QDate::fromString(record_time.left(10), kRecordDayFormat);
}
