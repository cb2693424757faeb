#include "app/private_files.h"
#include "ui/settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kOthersAccess = S_IRWXG | S_IRWXO;
// Folders nftw may keep open at once while it walks down.
constexpr int kOpenFolders = 16;

int mend(const char* path, const struct stat* status, int kind, struct FTW*)
{
    // Links are not followed (FTW_PHYS) and are left as they are, like sockets and such.
    const bool own = status->st_uid == geteuid();
    if (own && (kind == FTW_F || kind == FTW_D) &&
        (S_ISREG(status->st_mode) || S_ISDIR(status->st_mode)) &&
        (status->st_mode & kOthersAccess) != 0)
        ::chmod(path, status->st_mode & ~kOthersAccess & 07777);
    return 0; // on to the next, whatever one of them did
}

// Mends the folder that holds `path` when it is the program's own: named after its organization,
// not a folder that other programs share such as ~/.config.
void mend_folder_of(const QString& path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    const QString organization = QCoreApplication::organizationName();
    if (path.isEmpty() || organization.isEmpty() || folder.fileName() != organization ||
        !folder.isDir() || folder.isSymLink())
        return;
    ::nftw(QFile::encodeName(folder.absoluteFilePath()).constData(), mend, kOpenFolders, FTW_PHYS);
}

} // namespace

void keep_files_private()
{
    ::umask(S_IRWXG | S_IRWXO);
    // ~/.config/qinghe, and ~/.local/share/qinghe around the data folder.
    mend_folder_of(settings_file_path());
    mend_folder_of(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}
