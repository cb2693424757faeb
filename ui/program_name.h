#pragma once

#include <QString>

// The name the program shows outside its window: notifications, the tray's tooltip.
inline QString program_name()
{
    return QStringLiteral("青禾助手");
}
