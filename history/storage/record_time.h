#pragma once

#include <QDate>
#include <QString>

// Record times are local "yyyy-MM-dd HH:mm:ss" texts: they sort as they happened, and a day's
// records lie between that day's text and the next day's.
inline const QString kRecordDayFormat = QStringLiteral("yyyy-MM-dd");

// Today and now by the program's clock, as the history writes them.
QDate local_today();
QString record_time_now();
