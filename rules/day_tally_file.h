#pragma once

#include <QDate>
#include <QHash>
#include <QMap>
#include <QString>

// The program's own record of each shop's sends of a day, in a small file beside the history:
// it survives whatever becomes of the history file. A day whose file could not be read is kept
// as unknown, with the counts of the sends since.
struct TallyDay
{
    // False for the day on which the file could not be read: it may have held more.
    bool whole = true;
    // By the shop's key.
    QHash<QString, int> counts;

    bool operator==(const TallyDay&) const = default;
};

using TallyDays = QMap<QDate, TallyDay>;

struct TallyReading
{
    // False when the file is there but could not be read or is not such a record.
    bool readable = true;
    TallyDays days;
};

// A missing file is a readable record of no sends.
TallyReading read_tally_file(const QString& path);
// Replaces the file with `days`, durably: a new file synced to disk, renamed over the old one and
// the folder synced, so that a crash leaves the old record or the new one, never a part. Readable
// and writable by the user alone. False when it could not.
bool write_tally_file(const QString& path, const TallyDays& days);
