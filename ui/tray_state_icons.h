#pragma once

#include "ui/run_display.h"

#include <QIcon>

// The tray's icon for each state: the program's icon with a badge drawn on its lower right corner,
// a coloured disc with a sign (a play triangle while running, two bars while paused, a square when
// stopped, "!" once the login is lost), told apart by colour and by shape.
QIcon tray_state_icon(TrayPhase phase, bool login_lost);
