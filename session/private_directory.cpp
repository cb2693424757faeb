#include "session/private_directory.h"

#include <QDir>
#include <QFile>

bool make_private_directory(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
