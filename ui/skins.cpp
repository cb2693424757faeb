/*
 * Replaces the whole application's style sheet with one read from the program's resources.
 */
#include "ui/skins.h"

#include <QApplication>
#include <QFile>

void apply_skin(int number)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    QFile skin(QStringLiteral(":/skins/skin%1.qss").arg(number));
    // Stays empty when the resource does not open, which clears the previous skin.
    QString style_sheet;
    if (skin.open(QIODevice::ReadOnly))
        style_sheet = QString::fromUtf8(skin.readAll());
    app->setStyleSheet(style_sheet);
}
