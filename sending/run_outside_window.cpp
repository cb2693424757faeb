#include "sending/run_outside_window.h"

#include "history/storage/record_time.h"
#include "history/storage/send_history.h"
#include "sending/run_controls.h"
#include "ui/main_window.h"
#include "ui/minimize_to_tray.h"

#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <climits>

namespace {

TrayPhase tray_phase(RunPhase phase)
{
    switch (phase) {
    case RunPhase::idle:
        return TrayPhase::stopped;
    case RunPhase::paused:
        return TrayPhase::paused;
    case RunPhase::running:
    case RunPhase::pausing:
        break;
    }
    return TrayPhase::running;
}

} // namespace

RunOutsideWindow::RunOutsideWindow(MainWindow& window, RunControls& run_controls,
                                   SendHistory& history, NoticeChannel& channel,
                                   std::function<bool()> login_lost)
    : m_window(window), m_run_controls(run_controls), m_login_lost(std::move(login_lost)),
      m_history(history), m_notifier(channel), m_notices(m_notifier), m_tray(this),
      m_refresh(new QTimer(this))
{
    run_controls.cycle().set_notices(&m_notices);

    // Each entry does exactly what the window's button does, the exit button's question included.
    const OperationControls& controls = run_controls.controls();
    connect(&m_tray, &TrayIcon::auto_send_requested, controls.auto_send, &QPushButton::click);
    connect(&m_tray, &TrayIcon::pause_requested, controls.pause, &QPushButton::click);
    connect(&m_tray, &TrayIcon::stop_requested, controls.stop, &QPushButton::click);
    connect(&m_tray, &TrayIcon::quit_requested, window.control<QPushButton>("超级按钮_退出软件"),
            &QPushButton::click);
    connect(&m_tray, &TrayIcon::show_window_requested, this,
            [this] { bring_window_back(m_window); });
    m_tray.show_if_available();
    m_minimize = new MinimizeToTray(window, [this] { return m_tray.shown(); });

    connect(m_refresh, &QTimer::timeout, this, &RunOutsideWindow::show_run);
    m_refresh->start(1000);
    show_run();
}

RunOutsideWindow::~RunOutsideWindow()
{
    delete m_minimize;
    m_run_controls.cycle().set_notices(nullptr);
}

RunDisplay RunOutsideWindow::display() const
{
    RunDisplay shown;
    shown.phase = tray_phase(m_run_controls.state().phase);
    shown.login_lost = m_login_lost();
    shown.seconds_to_next_cycle =
        m_run_controls.controls().countdown->isActive()
            ? static_cast<int>(std::min<qint64>(m_run_controls.seconds_to_next_cycle(), INT_MAX))
            : -1;
    shown.successes_today = m_history.successes_on(local_today());
    return shown;
}

void RunOutsideWindow::show_run()
{
    m_tray.show_run(display());
}

void RunOutsideWindow::login_lost()
{
    m_notices.login_lost();
    show_run();
}

void RunOutsideWindow::login_captured()
{
    m_notices.login_captured();
    show_run();
}
