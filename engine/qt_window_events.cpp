#include "engine/qt_window_events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

// Only the application's thread has window events; elsewhere there is nothing to handle.
bool on_application_thread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

void QtWindowEvents::process_events()
{
    if (on_application_thread())
        QCoreApplication::processEvents();
}

void QtWindowEvents::run_handling_events(const std::function<void()>& work)
{
    if (!on_application_thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Once the application is quitting a nested loop returns at once (-1); then blocking is all
    // that is left, since the work's thread must not outlive what it refers to.
    while (!done.load()) {
        if (loop.exec() < 0)
            break;
    }
    worker.join();
}
