#pragma once

#include <QDate>
#include <QDateTime>

// The program's clock (local_now) as Qt's local date and time, to the second.
QDateTime local_date_time();
// Today by the program's clock.
QDate local_today();
