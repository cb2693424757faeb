#include "sending/run_outside_window.h"

#include "sending/shop_run.h"
#include "shop/session_state.h"
#include "ui/main_window.h"
#include "ui/minimize_to_tray.h"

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

RunOutsideWindow::RunOutsideWindow(MainWindow& window, ShopRun& run, const SessionState& session,
                                   NoticeChannel& channel)
    : m_window(window), m_run(run), m_session(session), m_notifier(channel), m_notices(m_notifier),
      m_tray(this), m_refresh(new QTimer(this))
{
    const SendCycle& cycle = run.cycle();
    connect(&cycle, &SendCycle::count_done, this,
            [this](bool unreachable) { m_notices.count_done(unreachable); });
    connect(&cycle, &SendCycle::send_done, this,
            [this](bool failed) { m_notices.send_done(failed); });
    connect(&cycle, &SendCycle::budget_reached, this, [this] { m_notices.budget_reached(); });

    // Each entry does exactly what the window's button does, the exit button's question included;
    // the run does nothing for an entry whose button is off.
    connect(&m_tray, &TrayIcon::auto_send_requested, &run, &ShopRun::auto_send);
    connect(&m_tray, &TrayIcon::pause_requested, &run, &ShopRun::pause_or_resume);
    connect(&m_tray, &TrayIcon::stop_requested, &run, &ShopRun::stop);
    connect(&m_tray, &TrayIcon::quit_requested, &window, &MainWindow::confirm_exit);
    connect(&m_tray, &TrayIcon::show_window_requested, this,
            [this] { bring_window_back(m_window); });
    m_tray.show_if_available();
    m_minimize = new MinimizeToTray(window, [this] { return m_tray.shown(); });

    connect(m_refresh, &QTimer::timeout, this, &RunOutsideWindow::show_run);
    connect(&run, &ShopRun::successes_today_changed, this, &RunOutsideWindow::show_run);
    m_refresh->start(1000);
    show_run();
}

RunOutsideWindow::~RunOutsideWindow()
{
    delete m_minimize;
}

RunDisplay RunOutsideWindow::display() const
{
    RunDisplay shown;
    shown.phase = tray_phase(m_run.phase());
    shown.login_lost = m_session.login_lost();
    shown.seconds_to_next_cycle =
        m_run.countdown().armed()
            ? static_cast<int>(std::min<qint64>(m_run.seconds_to_next_cycle(), INT_MAX))
            : -1;
    shown.successes_today = m_run.successes_today();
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

void RunOutsideWindow::login_back()
{
    m_notices.login_back();
    show_run();
}
