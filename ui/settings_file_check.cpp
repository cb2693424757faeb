#include "ui/settings_file_check.h"

#include "ui/settings_store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

namespace {

// Far more than the settings of any number of shops: a larger file is not one this program wrote.
constexpr qint64 kLargestSettingsFile = 16 * 1024 * 1024;

// Whether Qt's INI reader takes `text` whole, as the settings store would read it.
bool read_whole_by_qt(const QString& beside, const QByteArray& text)
{
    QTemporaryFile copy(beside + QStringLiteral(".check-XXXXXX"));
    if (!copy.open() || copy.write(text) != text.size() || !copy.flush())
        return true; // nothing to tell it by: the store reads the file as it is
    const QSettings settings(copy.fileName(), QSettings::IniFormat);
    // The file is read, and its faults found, on the first look at its values.
    settings.allKeys();
    return settings.status() == QSettings::NoError;
}

// No text has a NUL byte, which random bytes nearly always hold. A text that is not UTF-8 is still
// one: a seller's editor may have saved a value in the local code page, and Qt reads every other
// value of it as it was.
bool is_settings_text(const QString& beside, const QByteArray& text)
{
    return !text.contains('\0') && read_whole_by_qt(beside, text);
}

// `path` with the kind of file it was and the time, numbered if that name is taken already.
QString aside_path(const QString& path, const QString& kind)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString first = QStringLiteral("%1.%2-%3").arg(path, kind, stamp);
    QString target = first;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1-%2").arg(first).arg(n);
    return target;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

QString SettingsFileCheck::told() const
{
    switch (found) {
    case Found::usable:
        break;
    case Found::cut:
        return QStringLiteral(
                   "设置文件的最后一行不完整（上次写入时被中断），已略去该行，其余设置照常"
                   "读取；原文件另存为 %1")
            .arg(kept_at);
    case Found::unusable:
        return QStringLiteral("设置文件无法读取，已改名为 %1，本次以默认设置启动").arg(kept_at);
    case Found::stuck:
        return QStringLiteral("设置文件 %1 无法读取，也无法改名另存：本次的设置可能不全")
            .arg(settings_file_path());
    }
    return QString();
}

SettingsFileCheck check_settings_file()
{
    const QString path = settings_file_path();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    if (file.size() <= kLargestSettingsFile) {
        const QByteArray bytes = file.readAll();
        file.close();
        if (is_settings_text(path, bytes))
            return {};
        // A write cut short leaves whole lines and a part of one: the whole ones are still good.
        const QByteArray whole_lines = bytes.left(bytes.lastIndexOf('\n') + 1);
        if (!bytes.endsWith('\n') && !whole_lines.trimmed().isEmpty() &&
            is_settings_text(path, whole_lines)) {
            const QString kept_at = aside_path(path, QStringLiteral("cut"));
            if (QFile::rename(path, kept_at)) {
                write_file(path, whole_lines);
                return {SettingsFileCheck::Found::cut, kept_at};
            }
        }
    }
    file.close();
    const QString kept_at = aside_path(path, QStringLiteral("unusable"));
    if (!QFile::rename(path, kept_at))
        return {SettingsFileCheck::Found::stuck, QString()};
    return {SettingsFileCheck::Found::unusable, kept_at};
}
