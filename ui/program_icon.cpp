#include "ui/program_icon.h"

#include <QDir>

QIcon program_icon()
{
    QIcon icon;
    // Each size is drawn for itself, so that a small one stays sharp rather than scaled down.
    const QDir sizes(QStringLiteral(":/icons"), QStringLiteral("qinghe-*.png"));
    for (const QString& name : sizes.entryList())
        icon.addFile(sizes.filePath(name));
    return icon;
}
