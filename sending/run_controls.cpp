#include "sending/run_controls.h"

#include "coupons/coupon_refresher.h"
#include "engine/thread_pool.h"
#include "shop/shop_client.h"
#include "ui/main_window.h"
#include "ui/number_text.h"
#include "ui/run_log.h"
#include "ui/run_resumption_settings.h"
#include "ui/send_frequency.h"
#include "ui/settings_store.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kPoolWaitMs = 10000;
// Far beyond any countdown a seller sets (about 31 million years), and exact in a double.
constexpr double kMaxSeconds = 1e15;

} // namespace

RunControls::RunControls(MainWindow& window, const ShopClient& shop, const SessionState& session,
                         SendHistory& history, CouponRefresher& refresher)
    : QObject(&window), m_shop(shop), m_controls(window, refresher),
      m_cycle(shop, session, history, m_state, m_controls)
{
    connect(m_controls.auto_send, &QPushButton::clicked, this, &RunControls::auto_send);
    connect(m_controls.countdown, &QTimer::timeout, this, &RunControls::countdown_tick);
    m_state.frequency_minutes =
        frequency_minutes(read_frequency_setting()).value_or(kShortestFrequencyMinutes);
    // A precise timer never ticks early, so a minute of ticks is at least a minute.
    m_controls.countdown->setTimerType(Qt::PreciseTimer);
    // Only the seller's edits count; the program's own writes to the box do not.
    connect(m_controls.frequency, &QLineEdit::textEdited, this, &RunControls::frequency_changed);
    connect(m_controls.frequency, &QLineEdit::editingFinished, this,
            &RunControls::frequency_finished);
    connect(m_controls.pause, &QPushButton::clicked, this, &RunControls::pause_or_resume);
    connect(m_controls.stop, &QPushButton::clicked, this, &RunControls::stop);
    // Queued: the cycle starts from the window's own loop, not inside the refresh that ended.
    connect(&refresher, &CouponRefresher::refreshed, this, &RunControls::start_after_refresh,
            Qt::QueuedConnection);
}

void RunControls::auto_send()
{
    if (m_ending)
        return;
    // The coupon table is being refilled: the cycle starts once it holds the shop's coupons.
    if (m_controls.refresher->refreshing()) {
        m_state.start_after_refresh = true;
        return;
    }
    m_state.start_after_refresh = false;
    write_run_was_on(true);
    m_cycle.start(FetchMode::pooled);
}

void RunControls::start_after_refresh()
{
    if (std::exchange(m_state.start_after_refresh, false) && !m_ending)
        m_cycle.start(FetchMode::pooled);
}

void RunControls::countdown_tick()
{
    if (m_ending)
        return;
    // An empty coupon table does not hold the countdown: the cycle it starts asks for the list.
    ++m_state.countdown_elapsed;
    const qint64 remaining = seconds_to_next_cycle();
    m_controls.countdown_text->setText(QStringLiteral("自动发券倒计时：") +
                                       QString::number(remaining) + QStringLiteral("秒"));
    if (remaining == 0) {
        m_state.countdown_elapsed = 0;
        m_cycle.start(FetchMode::pooled, SendCycle::StartedBy::program);
    }
}

qint64 RunControls::seconds_to_next_cycle() const
{
    // Under a minute, wherever it came from, counts as a minute: cycles never start closer.
    const double minutes = std::max(m_state.frequency_minutes, kShortestFrequencyMinutes);
    // In 64 bits and bounded, so a huge frequency still counts down; what is left never reads
    // below 0, and 0 starts the cycle.
    const double seconds_left =
        std::min(std::trunc(minutes * 60 - m_state.countdown_elapsed), kMaxSeconds);
    return seconds_left > 0 ? static_cast<qint64>(seconds_left) : 0;
}

void RunControls::frequency_changed()
{
    m_state.countdown_elapsed = 0;
    // An emptied box or a "0" on the way to "0.5" stays as typed, and the countdown keeps the
    // frequency it had: a correction now would write into the text the seller is typing.
    const QString text = m_controls.frequency->text();
    if (const std::optional<double> minutes = frequency_minutes(text)) {
        m_state.frequency_minutes = *minutes;
        write_frequency_setting(text);
    }
}

void RunControls::frequency_finished()
{
    const QString finished = finished_frequency_text(m_controls.frequency->text());
    if (finished != m_controls.frequency->text())
        m_controls.frequency->setText(finished);
    m_state.frequency_minutes = frequency_minutes(finished).value_or(kShortestFrequencyMinutes);
    write_frequency_setting(finished);
}

void RunControls::pause_or_resume()
{
    if (m_state.phase == RunPhase::running)
        pause();
    else
        resume();
}

void RunControls::pause()
{
    if (!apply(RunEvent::pause))
        return;
    set_timer_period(m_controls.countdown, 0);
    // Waits, handling clicks, for the page task being fetched; the cycle itself holds before its
    // next request. A resume or a stop clicked meanwhile has moved the phase on, and then the
    // settled pause changes nothing. A request the cycle awaits beneath this click settles the
    // pause once its reply is in.
    pool_pause(m_state.current_pool, 1, kPoolWaitMs);
    if (!m_state.request_in_flight)
        apply(RunEvent::pause_settled);
}

void RunControls::resume()
{
    if (!apply(RunEvent::resume))
        return;
    pool_resume(m_state.current_pool);
    // A cycle in progress arms the countdown when it ends.
    if (!m_state.cycle_running)
        m_controls.resume_countdown(m_state);
}

void RunControls::stop()
{
    // Stopped by the seller: a restart does not pick it up again.
    write_run_was_on(false);
    stop_run();
}

void RunControls::stop_for_ending()
{
    m_ending = true;
    stop_run();
}

void RunControls::stop_run()
{
    apply(RunEvent::stop);
    // Whatever the phase and whatever the pool is doing: the cycle sees its ticket at its next
    // step, asks for nothing more and destroys its pool as it returns; pages not yet fetched ask
    // for nothing.
    m_cycle.end_running_cycles();
    // The count and the pages in flight end at once; a coupon send in flight runs to its reply,
    // which its cycle records, while the window goes on.
    m_shop.abort_exchanges();
    m_controls.stop->setText(QStringLiteral("停止发券 "));
    m_controls.show_state(m_state);
    m_controls.show_progress(QStringLiteral("发券进度："), 0);
    if (!log_line_closed())
        append_log(std::string(), true);
    set_timer_period(m_controls.countdown, 0);
    m_state.countdown_elapsed = 0;
    m_controls.countdown_text->setText(QStringLiteral("发券倒计时：停止"));
}

bool RunControls::apply(RunEvent event)
{
    const bool moved = m_state.apply(event);
    m_controls.show_state(m_state);
    return moved;
}
