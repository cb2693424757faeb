#include "engine/qt_window_events.h"

#include <QCoreApplication>
#include <QThread>

void QtWindowEvents::process_events()
{
    // Only the application's thread has window events; elsewhere there is nothing to handle.
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread())
        QCoreApplication::processEvents();
}
