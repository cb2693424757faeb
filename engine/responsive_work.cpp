#include "engine/responsive_work.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <thread>

void run_work_handling_events(const std::function<void()>& work)
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread()) {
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
