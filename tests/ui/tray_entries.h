#pragma once

#include "ui/tray_icon.h"

#include <QAction>
#include <array>
#include <string>

// What the tray's 自动发券, 暂停发券 and 停止发券 entries read, in this order; "" for one that is
// off.
inline std::array<std::string, 3> tray_entries(const TrayIcon& tray)
{
    std::array<std::string, 3> texts;
    const QAction* entries[] = {tray.auto_send_action(), tray.pause_action(), tray.stop_action()};
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (entries[i]->isEnabled())
            texts[i] = entries[i]->text().toStdString();
    return texts;
}
