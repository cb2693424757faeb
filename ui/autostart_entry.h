#pragma once

#include <QString>

// Whether the program starts with the seller's desktop session: an entry of the program's own
// that the session reads at login, an XDG autostart file ($XDG_CONFIG_HOME/autostart/<id>.desktop)
// on Linux, a value under HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run on
// Windows. The entry starts the program with the option below.

// The option an autostart starts the program with: hidden in the tray, where the desktop has one.
inline QString minimized_option()
{
    return QStringLiteral("minimized");
}

bool autostart_entry_exists();
// Writes the entry that starts `program` (an absolute path); false when it cannot be written.
bool write_autostart_entry(const QString& program);
// False when an entry remains.
bool remove_autostart_entry();
