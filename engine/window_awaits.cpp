/*
 * Hands resumptions and calls to Qt's event loop, never running them directly.
 */
#include "engine/window_awaits.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

void WindowWait::await_suspend(std::coroutine_handle<> waiting)
{
    m_guard = std::make_unique<QObject>();
    QTimer::singleShot(m_milliseconds, Qt::PreciseTimer, m_guard.get(),
                       [waiting] { waiting.resume(); });
}

void window_await_detail::post_to_window_thread(std::function<void()> call)
{
    // Queued even when called on the window thread itself; the application object must exist.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}
