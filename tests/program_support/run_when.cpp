/*
 * Polls a condition every 5 milliseconds with a timer owned by the parent, and runs the action
 * once, at the first look that finds the condition true.
 */
#include "tests/program_support/run_when.h"

#include <QObject>
#include <QTimer>
#include <utility>

void run_when(QObject& parent, std::function<bool()> reached, std::function<void()> action)
{
    auto* poll = new QTimer(&parent);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, reached = std::move(reached), action = std::move(action)] {
                         if (!reached())
                             return;
                         // Stopped before the action, which may run an event loop of its own and
                         // would otherwise be started again. The timer owns this lambda and the
                         // action in it, so it is deleted later, not here.
                         poll->stop();
                         poll->deleteLater();
                         action();
                     });
    poll->start(5);
}
