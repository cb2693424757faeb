/*
 * Opens the day's file for each entry and closes it again, so no file is held between entries. The
 * change of day is noticed in append, which then also clears out old files; the constructor does
 * the same once at the start. A file's age is read from its name, not from its time stamps.
 */
#include "ui/daily_log_file.h"

#include "engine/local_date_time.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString kPrefix = QStringLiteral("qinghe-");
const QString kSuffix = QStringLiteral(".log");
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// The day of a log file's name; an invalid date for any other name.
QDate day_of(const QString& file_name)
{
    if (!file_name.startsWith(kPrefix) || !file_name.endsWith(kSuffix))
        return {};
    return QDate::fromString(
        file_name.mid(kPrefix.size(), file_name.size() - kPrefix.size() - kSuffix.size()),
        kDayFormat);
}

} // namespace

DailyLogFile::DailyLogFile(QString directory)
    : m_directory(std::move(directory)), m_day(local_today())
{
    QDir().mkpath(m_directory);
    remove_old_files(m_day);
}

QString DailyLogFile::default_directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/logs");
}

QString DailyLogFile::file_name_for(const QDate& day)
{
    return kPrefix + day.toString(kDayFormat) + kSuffix;
}

QString DailyLogFile::path_for(const QDate& day) const
{
    return m_directory + QLatin1Char('/') + file_name_for(day);
}

void DailyLogFile::append(const QString& text, bool end_line)
{
    const QDate day = local_today();
    // Any other day counts, an earlier one too when the clock was set back.
    if (day != m_day) {
        m_day = day;
        remove_old_files(day);
    }
    QFile file(path_for(day));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Opened without the text flag, so the line end stays "\n" on Windows.
    file.write((end_line ? text + QLatin1Char('\n') : text).toUtf8());
}

void DailyLogFile::remove_old_files(const QDate& day_now) const
{
    // Today is one of the days kept: on 30 January, 29 days back makes 1 January the oldest.
    const QDate oldest_kept = day_now.addDays(-(kDaysKept - 1));
    QDir directory(m_directory);
    const QStringList names =
        directory.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files);
    for (const QString& name : names) {
        const QDate day = day_of(name);
        // A file that fits the pattern but has no date in its name is left alone.
        if (day.isValid() && day < oldest_kept)
            directory.remove(name);
    }
}
