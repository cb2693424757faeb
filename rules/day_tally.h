#pragma once

#include "engine/task.h"
#include "rules/day_tally_file.h"

#include <QDate>
#include <QString>
#include <memory>

// Each shop's sends of the day as the program counts them itself, kept over restarts in its own
// small file, so that the daily limit holds whatever becomes of the history. A send is reserved
// (counted and on disk) before its request goes out and released when the reply says it did not
// succeed: a crash in between leaves it counted, so a restart can only count too many, never too
// few. Only the last days are kept. Lives on the window thread; the file is written off it, one
// write at a time, each holding every count of the moment.
class DayTally final
{
  public:
    // Reads what earlier runs left at `path`: a file that cannot be read leaves today's count
    // unknown to the record.
    explicit DayTally(QString path);
    DayTally(const DayTally&) = delete;
    DayTally& operator=(const DayTally&) = delete;

    struct Count
    {
        int sent = 0;
        // False when earlier sends of the day may be missing: the file could not be read.
        bool whole = true;
    };
    Count count(QDate day, const QString& shop_key) const;
    // Counts one send of `shop_key` on `day`; ends true once the record holding it is on disk.
    Task<bool> reserve(QDate day, QString shop_key);
    // Takes back a reserved send whose reply was no success; ends true once it is on disk.
    Task<bool> release(QDate day, QString shop_key);

  private:
    Task<bool> write();

    QString m_path;
    TallyDays m_days;
    struct Writes;
    std::shared_ptr<Writes> m_writes;
    quint64 m_generation = 0;
};

// The record's file, beside the history in the per-user data folder.
QString day_tally_path();
