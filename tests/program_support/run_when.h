#pragma once

#include <functional>

class QObject;

// Runs `action` on the window thread as soon as `reached` holds, looking every few milliseconds
// while the thread handles its events; the look goes with `parent`.
void run_when(QObject& parent, std::function<bool()> reached, std::function<void()> action);
