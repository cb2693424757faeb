#pragma once

#include <QDate>
#include <QString>

// Keeps the run log on disk, so that a seller who was away can read what happened: every entry
// goes to the file of its day, "qinghe-YYYY-MM-DD.log" (UTF-8, lines ended by "\n"), in a folder
// of the data location; the files of the last 30 days are kept, by the program's clock.
class DailyLogFile final
{
  public:
    static constexpr int kDaysKept = 30;

    // Removes the files older than the days kept at once.
    explicit DailyLogFile(QString directory = default_directory());
    DailyLogFile(const DailyLogFile&) = delete;
    DailyLogFile& operator=(const DailyLogFile&) = delete;

    // The data location's "logs" folder.
    static QString default_directory();
    static QString file_name_for(const QDate& day);

    // Appends an entry as the run log does: `end_line` closes the line. On the first entry of a
    // new day, the files older than the days kept are removed. A file that cannot be written
    // loses the entry; the run log in the window still has it.
    void append(const QString& text, bool end_line);

    QString path_for(const QDate& day) const;

  private:
    void remove_old_files(const QDate& day_now) const;

    QString m_directory;
    QDate m_day; // of the last entry
};
