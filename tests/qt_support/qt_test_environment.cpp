/*
 * Redirects QSettings' per-user INI files into the object's temporary directory.
 */
#include "tests/qt_support/qt_test_environment.h"

#include <QSettings>

ScopedSettingsDirectory::ScopedSettingsDirectory()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_directory.path());
}
