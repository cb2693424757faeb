#include "sending/countdown.h"

#include "ui/send_frequency.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Far beyond any countdown a seller sets (about 31 million years), and exact in a double.
constexpr double kMaxSeconds = 1e15;

} // namespace

Countdown::Countdown(RunState& run, QObject* parent)
    : QObject(parent), m_run(run), m_timer(new QTimer(this))
{
    // Tests and the page know the countdown by its control name.
    m_timer->setObjectName(QStringLiteral("时钟_倒计时"));
    // A precise timer never ticks early, so a minute of ticks is at least a minute.
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Countdown::ticked);
}

void Countdown::resume(RunPhase phase)
{
    arm(phase == RunPhase::running);
}

void Countdown::disarm()
{
    arm(false);
}

void Countdown::arm(bool armed)
{
    // Arming an armed countdown starts its second over, as restarting a timer does.
    if (armed)
        m_timer->start();
    else
        m_timer->stop();
    if (armed == m_armed)
        return;
    m_armed = armed;
    emit changed();
}

qint64 Countdown::tick()
{
    ++m_run.countdown_elapsed;
    const qint64 left = seconds_left();
    m_shown = CountdownShown::seconds_left;
    m_shown_seconds = left;
    emit changed();
    return left;
}

qint64 Countdown::seconds_left() const
{
    // Under a minute, wherever it came from, counts as a minute: cycles never start closer.
    const double minutes = std::max(m_run.frequency_minutes, kShortestFrequencyMinutes);
    // In 64 bits and bounded, so a huge frequency still counts down; what is left never reads
    // below 0, and 0 starts the cycle.
    const double seconds_left =
        std::min(std::trunc(minutes * 60 - m_run.countdown_elapsed), kMaxSeconds);
    return seconds_left > 0 ? static_cast<qint64>(seconds_left) : 0;
}

void Countdown::show(CountdownShown shown)
{
    m_shown = shown;
    emit changed();
}
