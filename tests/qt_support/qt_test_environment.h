#pragma once

#include <QTemporaryDir>

// Points the per-user settings store at a fresh temporary directory for as long as it lives, so
// that no test reads or writes the seller's real settings.
class ScopedSettingsDirectory final
{
  public:
    ScopedSettingsDirectory();

    QString path() const { return m_directory.path(); }

  private:
    QTemporaryDir m_directory;
};
