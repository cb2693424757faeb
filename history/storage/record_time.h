#pragma once

#include "engine/local_date_time.h"

#include <QDate>
#include <QString>

// Record times are local "yyyy-MM-dd HH:mm:ss" texts. The history file keeps them as seconds: the
// local date and time counted as if it were UTC, so that they sort as they happened and a day is
// kSecondsPerDay of them, whatever the time zone and its daylight saving.
inline const QString kRecordDayFormat = QStringLiteral("yyyy-MM-dd");
inline constexpr qint64 kSecondsPerDay = 86400;

qint64 record_seconds(const QString& record_time);
qint64 day_start_seconds(QDate day);
// The local day of a record time.
QDate record_day(const QString& record_time);

// Now by the program's clock, as the history writes it.
QString record_time_now();
