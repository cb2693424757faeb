#pragma once

#include <functional>

class QWidget;

// Calls `call` from the event loop once `window` is painted for the first time and the paint has
// gone to the screen, so that what it does holds back nothing of the window's first appearance.
// Made before the window is shown, so that no paint goes by unseen. A window that is not visible
// when the event loop first runs is not waited for, nor, beyond a moment, one that the desktop
// never lets paint (a window placed on another desktop). Nothing is called when the window goes
// first.
void call_after_first_paint(QWidget& window, std::function<void()> call);
