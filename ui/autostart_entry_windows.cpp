/*
 * Keeps one value in the current user's Run key, holding the command line to start. Each function
 * opens the key anew, and the two that change it write the change out before they report success.
 */
#include "ui/autostart_entry.h"

#include <QDir>
#include <QSettings>

namespace {

QSettings run_key()
{
    return QSettings(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
        QSettings::NativeFormat);
}

const QString kValueName = QStringLiteral(QINGHE_APP_ID);

} // namespace

bool autostart_entry_exists()
{
    return run_key().contains(kValueName);
}

bool write_autostart_entry(const QString& program)
{
    QSettings key = run_key();
    // Quoted, as a path under "Program Files" holds a space.
    key.setValue(
        kValueName,
        QStringLiteral("\"%1\" --%2").arg(QDir::toNativeSeparators(program), minimized_option()));
    // QSettings may delay a write and its errors, so the status is read only after this.
    key.sync();
    return key.status() == QSettings::NoError;
}

bool remove_autostart_entry()
{
    QSettings key = run_key();
    key.remove(kValueName);
    key.sync();
    return key.status() == QSettings::NoError && !key.contains(kValueName);
}
