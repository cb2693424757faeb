#pragma once

#include <QIcon>

// The program's own icon, a ripening rice sprout on a green rounded square, in each size it is
// drawn in: for the window, the taskbar and the tray.
QIcon program_icon();
