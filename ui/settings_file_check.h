#pragma once

#include <QString>

// What start-up found of the settings file before anything read or wrote it, and did about it.
struct SettingsFileCheck
{
    enum class Found
    {
        usable,   // as it is, or no file (the first start, or the registry on Windows)
        cut,      // its last line was cut off in the middle (a write interrupted)
        unusable, // not a settings file this program can read
        stuck,    // unusable, and it could not be moved aside
    };
    Found found = Found::usable;
    // Where the file as it was is kept: moved there when unusable, copied when cut.
    QString kept_at;

    // The line the run log tells of it; empty when the file was usable.
    QString told() const;
};

// Looks at the settings file. One that is not a text in the INI form Qt reads (a line Qt's reader
// refuses, a NUL byte, more than a settings file ever holds) is moved aside to
// `<file>.unusable-<time>`, so that the program starts on its defaults and the file stays for the
// seller to see. One whose only fault is an unfinished last line, as a write cut short leaves, is
// copied to `<file>.cut-<time>` and kept without that line: every whole line before it is read.
SettingsFileCheck check_settings_file();
