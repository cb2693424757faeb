#include "rules/day_tally_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr char kHeader[] = "qinghe day sends 1";
// A day's line that says its counts are not whole; a shop's key is written percent-encoded, so
// no key reads as this marker.
constexpr char kNotWhole[] = "*";

// Every line is "<day> <key> <count>". The key is percent-encoded: a key from the settings file
// may hold any text, and no space or line break of it may change the record's lines.
QByteArray tally_text(const TallyDays& days)
{
    QByteArray text = QByteArray(kHeader) + '\n';
    for (auto day = days.constBegin(); day != days.constEnd(); ++day) {
        const QByteArray date = day.key().toString(Qt::ISODate).toLatin1();
        if (!day->whole)
            text += date + ' ' + kNotWhole + " 0\n";
        for (auto count = day->counts.constBegin(); count != day->counts.constEnd(); ++count)
            text += date + ' ' + QUrl::toPercentEncoding(count.key()) + ' ' +
                    QByteArray::number(count.value()) + '\n';
    }
    return text;
}

bool read_line(const QByteArray& line, TallyDays& days)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3)
        return false;
    const QDate day = QDate::fromString(QString::fromLatin1(fields[0]), Qt::ISODate);
    bool number = false;
    const int count = fields[2].toInt(&number);
    if (!day.isValid() || !number || count < 0 || fields[1].isEmpty())
        return false;
    if (fields[1] == kNotWhole)
        days[day].whole = false;
    else
        days[day].counts[QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1]))] = count;
    return true;
}

// The rename is kept only once the folder's entry is on disk.
bool sync_folder(const QString& path)
{
#ifdef Q_OS_UNIX
    const int folder =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
#else
    Q_UNUSED(path);
    return true;
#endif
}

} // namespace

TallyReading read_tally_file(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {false, {}};
    QList<QByteArray> lines = file.readAll().split('\n');
    // The text ends with a line break, which leaves an empty last line; without it the file was
    // cut short.
    if (lines.size() < 2 || lines.takeFirst() != kHeader || !lines.takeLast().isEmpty())
        return {false, {}};
    TallyReading reading;
    for (const QByteArray& line : lines)
        if (!read_line(line, reading.days))
            return {false, {}};
    return reading;
}

bool write_tally_file(const QString& path, const TallyDays& days)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = tally_text(days);
    if (file.write(text) != text.size() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // The commit syncs the new file to disk before it renames it over the old one.
    return file.commit() && sync_folder(path);
}
