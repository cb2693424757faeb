#include "ui/autostart_entry.h"
#include "ui/program_name.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString entry_path()
{
    // Where the desktop session looks, whatever Qt's test mode says of the config location; a
    // relative XDG_CONFIG_HOME is invalid and ignored.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + QStringLiteral(QINGHE_APP_ID) +
           QStringLiteral(".desktop");
}

// A value as the file holds it: a backslash doubled, line breaks and tabs as \n, \r, \t.
QString escaped_value(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\n', QStringLiteral("\\n"));
    value.replace(u'\r', QStringLiteral("\\r"));
    value.replace(u'\t', QStringLiteral("\\t"));
    return value;
}

// An Exec argument as the desktop reads an entry: quoted, with ", `, $ and \ escaped
// inside the quotes and % doubled, and then escaped as any value, which a reader undoes first.
QString exec_argument(const QString& argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u'%', QStringLiteral("%%"));
    return escaped_value(u'"' + quoted + u'"');
}

} // namespace

bool autostart_entry_exists()
{
    return QFile::exists(entry_path());
}

bool write_autostart_entry(const QString& program)
{
    const QString path = entry_path();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2 --%3\n"
                                         "TryExec=%4\n"
                                         "Icon=%5\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(program_name(), exec_argument(program), minimized_option(),
                                   escaped_value(program), QStringLiteral(QINGHE_APP_ID));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entry.toUtf8());
    return file.commit();
}

bool remove_autostart_entry()
{
    const QString path = entry_path();
    return !QFile::exists(path) || QFile::remove(path);
}
