#include "sending/run_controls.h"

#include "engine/thread_pool.h"
#include "shop/http_transfer.h"
#include "ui/main_window.h"
#include "ui/number_text.h"
#include "ui/run_log.h"
#include "ui/settings_store.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPoolWaitMs = 10000;
// Far beyond any countdown a seller sets (about 31 million years), and exact in a double.
constexpr double kMaxSeconds = 1e15;

} // namespace

RunControls::RunControls(MainWindow& window, const ShopClient& shop, const SessionState& session,
                         SendHistory& history)
    : QObject(&window), m_shop(shop), m_controls(window),
      m_cycle(shop, session, history, m_state, m_controls)
{
    connect(m_controls.auto_send, &QPushButton::clicked, this, &RunControls::auto_send);
    connect(m_controls.countdown, &QTimer::timeout, this, &RunControls::countdown_tick);
    // Only the seller's edits count; the program's own writes to the box do not.
    connect(m_controls.frequency, &QLineEdit::textEdited, this, &RunControls::frequency_changed);
    connect(m_controls.pause, &QPushButton::clicked, this, &RunControls::pause_or_resume);
    connect(m_controls.stop, &QPushButton::clicked, this, &RunControls::stop);
}

void RunControls::auto_send()
{
    m_cycle.start(FetchMode::pooled);
}

void RunControls::countdown_tick()
{
    if (m_controls.coupons->topLevelItemCount() == 0) {
        set_timer_period(m_controls.countdown, 0);
        m_state.countdown_elapsed = 0;
        return;
    }
    ++m_state.countdown_elapsed;
    const double minutes = number_from_text(m_controls.frequency->text());
    // In 64 bits and bounded, so a huge frequency still counts down; what is left never reads
    // below 0, and 0 starts the cycle.
    const double seconds_left =
        std::min(std::trunc(minutes * 60 - m_state.countdown_elapsed), kMaxSeconds);
    const qint64 remaining = seconds_left > 0 ? static_cast<qint64>(seconds_left) : 0;
    m_controls.countdown_text->setText(QStringLiteral("自动发券倒计时：") +
                                       QString::number(remaining) + QStringLiteral("秒"));
    if (remaining == 0) {
        m_state.countdown_elapsed = 0;
        m_cycle.start(FetchMode::pooled);
    }
}

void RunControls::frequency_changed()
{
    m_state.countdown_elapsed = 0;
    // A box that does not hold just a number ("1bc" once letters follow a corrected "1") is
    // corrected like one that holds none.
    if (whole_number_from_text(m_controls.frequency->text()).value_or(0) - 1 < -1e-7)
        m_controls.frequency->setText(QStringLiteral("1"));
    write_frequency_setting(m_controls.frequency->text());
}

void RunControls::pause_or_resume()
{
    if (m_state.phase == RunPhase::idle || m_state.phase == RunPhase::running) {
        show_phase(RunPhase::pausing);
        pool_pause(m_state.current_pool, 1, kPoolWaitMs);
        show_phase(RunPhase::paused);
        set_timer_period(m_controls.countdown, 0);
    } else {
        set_timer_period(m_controls.countdown, 1000);
        pool_resume(m_state.current_pool);
        show_phase(RunPhase::running);
    }
    m_controls.auto_send->setEnabled(false);
    m_controls.pause->setEnabled(true);
    m_controls.stop->setEnabled(true);
}

void RunControls::stop()
{
    // A request in flight (of the cycle or of a page task) would hold the stop until it ends.
    abort_http_exchanges();
    if (!pool_destroy(m_state.current_pool, 0, kPoolWaitMs))
        return;
    m_cycle.end_running_cycles();
    m_controls.stop->setText(QStringLiteral("停止发券 "));
    m_controls.show_running(false);
    show_phase(RunPhase::idle);
    m_controls.show_progress(QStringLiteral("发券进度："), 0);
    if (!log_line_closed())
        append_log(std::string(), true);
    set_timer_period(m_controls.countdown, 0);
    m_state.countdown_elapsed = 0;
}

void RunControls::show_phase(RunPhase phase)
{
    m_state.phase = phase;
    m_controls.show_phase(phase);
}
