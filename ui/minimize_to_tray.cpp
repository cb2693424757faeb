/*
 * Hides a window after it has been minimized while the tray shows its icon, and brings it back on
 * request. An event filter on the window notices the change of state and queues the hiding for the
 * event loop.
 */
#include "ui/minimize_to_tray.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

MinimizeToTray::MinimizeToTray(QWidget& window, std::function<bool()> tray_shown)
    : QObject(&window), m_window(window), m_tray_shown(std::move(tray_shown))
{
    m_window.installEventFilter(this);
}

MinimizeToTray::~MinimizeToTray()
{
    m_window.removeEventFilter(this);
}

bool MinimizeToTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::WindowStateChange &&
        m_window.isMinimized() && m_tray_shown()) {
        // Hidden once the state change is over: a window hidden while it changes state comes
        // back minimized on some desktops.
        QTimer::singleShot(0, this, [window = QPointer<QWidget>(&m_window)] {
            // Tested again because the window may have been restored or destroyed before the
            // queued call ran.
            if (window && window->isMinimized())
                window->hide();
        });
    }
    return QObject::eventFilter(watched, event);
}

void bring_window_back(QWidget& window)
{
    // Only the minimized flag is cleared, so a maximized window comes back maximized.
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}
