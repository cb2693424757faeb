#pragma once

#include <QObject>
#include <QString>

// A control by its object name anywhere under `root`, as a test reaches it; null when there is
// none.
template <class Control> Control* control(const QObject& root, const char* name)
{
    return root.findChild<Control*>(QString::fromUtf8(name));
}
