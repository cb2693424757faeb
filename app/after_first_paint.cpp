#include "app/after_first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

// How long a shown window may go without a paint before the call is made anyway.
constexpr int kPaintWaitMs = 1000;

// Waits for the window's first paint, then calls once and goes.
class FirstPaintWatch final : public QObject
{
  public:
    FirstPaintWatch(QWidget& window, std::function<void()> call)
        : QObject(&window), m_window(window), m_call(std::move(call))
    {
        window.installEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_window.isVisible())
                    call_from_event_loop();
            },
            Qt::QueuedConnection);
        QTimer::singleShot(kPaintWaitMs, this, &FirstPaintWatch::call_from_event_loop);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint)
            call_from_event_loop();
        return false;
    }

  private:
    // Queued: the paint under way finishes and goes to the screen first.
    void call_from_event_loop()
    {
        if (!m_call)
            return;
        m_window.removeEventFilter(this);
        QMetaObject::invokeMethod(
            this,
            [this, call = std::exchange(m_call, {})] {
                deleteLater();
                call();
            },
            Qt::QueuedConnection);
    }

    QWidget& m_window;
    std::function<void()> m_call;
};

} // namespace

void call_after_first_paint(QWidget& window, std::function<void()> call)
{
    new FirstPaintWatch(window, std::move(call));
}
