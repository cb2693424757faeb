/*
 * Stores the number of days as decimal text, checked on reading only.
 */
#include "history/history_settings.h"

#include "history/history_recorder.h"
#include "ui/settings_store.h"

namespace {

const QString kHistoryDaysName = QStringLiteral("history_days");

} // namespace

int read_history_days()
{
    bool whole = false;
    const int days = read_setting_text(kHistoryDaysName).toInt(&whole);
    // "12.5", "0" and "-3" all give the default.
    return whole && days >= 1 ? days : kDefaultHistoryDays;
}

void write_history_days(int days)
{
    write_setting_text(kHistoryDaysName, QString::number(days));
}
