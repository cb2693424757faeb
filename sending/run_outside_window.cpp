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
    // A run still pausing shows as running until its phase becomes paused.
    case RunPhase::running:
    case RunPhase::pausing:
        break;
    }
    return TrayPhase::running;
}

// How much a shop's state asks for the seller, for the tray's one icon: a lost login most, then a
// run that is not on at all, then one held.
int concern(const RunDisplay& display)
{
    if (display.login_lost)
        return 3;
    switch (display.phase) {
    case TrayPhase::stopped:
        return 2;
    case TrayPhase::paused:
        return 1;
    case TrayPhase::running:
        break;
    }
    return 0;
}

} // namespace

RunDisplay run_display(const ShopRun& run, const SessionState& session)
{
    RunDisplay shown;
    shown.phase = tray_phase(run.phase());
    shown.login_lost = session.login_lost();
    shown.seconds_to_next_cycle =
        run.countdown().armed()
            ? static_cast<int>(std::min<qint64>(run.seconds_to_next_cycle(), INT_MAX))
            : -1;
    shown.successes_today = run.successes_today();
    shown.pausing = run.phase() == RunPhase::pausing;
    return shown;
}

RunOutsideWindow::RunOutsideWindow(MainWindow& window, NoticeChannel& channel)
    : m_window(window), m_notifier(channel), m_tray(this), m_refresh(new QTimer(this))
{
    // Each entry does exactly what the window's button does for the shop shown, the exit button's
    // question included; an entry is on only while that button is.
    connect(&m_tray, &TrayIcon::auto_send_requested, this, [this] {
        // Null before a shop is chosen and after the shown one is removed; the entry then does
        // nothing.
        if (m_shown)
            m_shown->auto_send();
    });
    connect(&m_tray, &TrayIcon::pause_requested, this, [this] {
        if (m_shown)
            m_shown->pause_or_resume();
    });
    connect(&m_tray, &TrayIcon::stop_requested, this, [this] {
        if (m_shown)
            m_shown->stop();
    });
    connect(&m_tray, &TrayIcon::start_all_requested, this, &RunOutsideWindow::start_all_requested);
    connect(&m_tray, &TrayIcon::stop_all_requested, this, &RunOutsideWindow::stop_all_requested);
    connect(&m_tray, &TrayIcon::quit_requested, &window, &MainWindow::confirm_exit);
    connect(&m_tray, &TrayIcon::show_window_requested, this,
            [this] { bring_window_back(m_window); });
    m_tray.show_if_available();
    // The tray is asked through the callback, so the answer is its state at that time and not the
    // one at construction.
    m_minimize = new MinimizeToTray(window, [this] { return m_tray.shown(); });

    connect(m_refresh, &QTimer::timeout, this, &RunOutsideWindow::show_run);
    // No signal for the countdown or the phase is connected here, so the tray learns of them by
    // polling.
    m_refresh->start(1000);
    show_run();
}

RunOutsideWindow::RunOutsideWindow(MainWindow& window, ShopRun& run, const SessionState& session,
                                   NoticeChannel& channel)
    : RunOutsideWindow(window, channel)
{
    // The empty name is enough, since a single shop is shown without one.
    add_shop(run, session, QString());
    set_shown_shop(&run);
}

RunOutsideWindow::~RunOutsideWindow()
{
    // Its callback reads m_tray through this object, so it must go before the members do. If the
    // window has already destroyed it, the QPointer is null and the delete does nothing.
    delete m_minimize;
}

void RunOutsideWindow::add_shop(ShopRun& run, const SessionState& session, const QString& name)
{
    m_shops.push_back({&run, &session, name, std::make_unique<RunNotices>(m_notifier)});
    RunNotices* notices = m_shops.back().notices.get();
    const SendCycle& cycle = run.cycle();
    connect(&cycle, &SendCycle::count_done, this,
            [notices](bool unreachable) { notices->count_done(unreachable); });
    connect(&cycle, &SendCycle::send_done, this,
            [notices](bool failed) { notices->send_done(failed); });
    connect(&cycle, &SendCycle::budget_reached, this, [notices] { notices->budget_reached(); });
    connect(&run, &ShopRun::successes_today_changed, this, &RunOutsideWindow::show_run);
    // The entries follow the run at once, not at the next refresh: one is on only while it acts.
    connect(&run, &ShopRun::phase_changed, this, &RunOutsideWindow::show_run);
    for (Shop& shop : m_shops)
        shop.notices->name_shop(shown_name(shop));
    m_tray.show_shop_entries(m_shops.size() > 1);
    show_run();
}

void RunOutsideWindow::rename_shop(const ShopRun& run, const QString& name)
{
    if (Shop* shop = find(run)) {
        shop->name = name;
        shop->notices->name_shop(shown_name(*shop));
    }
    show_run();
}

void RunOutsideWindow::remove_shop(const ShopRun& run)
{
    Shop* shop = find(run);
    if (!shop)
        return;
    // Must come before the erase, which destroys the notices that the connected lambdas point to.
    disconnect(&shop->run->cycle(), nullptr, this, nullptr);
    disconnect(shop->run, nullptr, this, nullptr);
    if (m_shown == shop->run)
        m_shown = nullptr;
    // Turns the pointer from find into an iterator by its offset; the pointer must not be used
    // after this.
    m_shops.erase(m_shops.begin() + (shop - m_shops.data()));
    for (Shop& left : m_shops)
        left.notices->name_shop(shown_name(left));
    m_tray.show_shop_entries(m_shops.size() > 1);
    show_run();
}

void RunOutsideWindow::set_shown_shop(ShopRun* run)
{
    m_shown = run;
    show_run();
}

RunOutsideWindow::Shop* RunOutsideWindow::find(const ShopRun& run)
{
    const auto found = std::find_if(m_shops.begin(), m_shops.end(),
                                    [&run](const Shop& shop) { return shop.run == &run; });
    // Points into the vector, so it holds only until a shop is added or removed.
    return found == m_shops.end() ? nullptr : &*found;
}

QString RunOutsideWindow::shown_name(const Shop& shop) const
{
    return m_shops.size() > 1 ? shop.name : QString();
}

RunDisplay RunOutsideWindow::display() const
{
    RunDisplay worst;
    int soonest = INT_MAX;
    int successes = 0;
    for (const Shop& shop : m_shops) {
        const RunDisplay shown = run_display(*shop.run, *shop.session);
        // The first shop replaces the default display whatever its concern, and a tie keeps the
        // earlier shop. With one paused (1), one with a lost login (3) and one stopped (2), the
        // second is kept.
        if (&shop == &m_shops.front() || concern(shown) > concern(worst))
            worst = shown;
        // Shops without a countdown are skipped: -1, 40 and 15 give 15. INT_MAX left over means
        // that none was found.
        if (shown.seconds_to_next_cycle >= 0)
            soonest = std::min(soonest, shown.seconds_to_next_cycle);
        successes += shown.successes_today;
    }
    // These two fields speak for all the shops, so the countdown may belong to another shop than
    // the phase beside it.
    worst.seconds_to_next_cycle = soonest == INT_MAX ? -1 : soonest;
    worst.successes_today = successes;
    return worst;
}

void RunOutsideWindow::show_run()
{
    if (m_shops.size() == 1) {
        m_tray.show_run(run_display(*m_shops.front().run, *m_shops.front().session));
        return;
    }
    std::vector<ShopDisplay> shops;
    int shown = -1;
    for (const Shop& shop : m_shops) {
        if (shop.run == m_shown)
            shown = static_cast<int>(shops.size());
        shops.push_back({shop.name, run_display(*shop.run, *shop.session)});
    }
    m_tray.show_shops(display(), shops, shown);
}

void RunOutsideWindow::login_lost(const ShopRun& run)
{
    // For a run that was never added or is already removed, no notice goes out and the tray is
    // merely redrawn.
    if (Shop* shop = find(run))
        shop->notices->login_lost();
    show_run();
}

void RunOutsideWindow::login_back(const ShopRun& run)
{
    if (Shop* shop = find(run))
        shop->notices->login_back();
    show_run();
}
