#include "app/shop_roster.h"

#include "app/program_ending.h"
#include "app/program_wiring.h"
#include "app/run_resumption.h"
#include "app/shop_on_page.h"
#include "coupons/coupon_buttons.h"
#include "sending/run_outside_window.h"
#include "session/login_browser_window.h"
#include "session/session_keeper.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"

#include <QDir>
#include <QTimer>
#include <algorithm>

namespace {

// How often a removed shop looks whether it may go.
constexpr int kRemovedCheckMs = 100;

} // namespace

ShopRoster::ShopRoster(MainWindow& window, const ShopSettings& settings, WindowEvents& events,
                       HistoryRecorder& history, DayTally& tally, RunLog& log,
                       ProgramEnding& ending, HttpTimeouts timeouts, QObject* parent)
    : QObject(parent), m_window(window), m_settings(settings), m_events(events),
      m_timeouts(timeouts), m_history(history), m_tally(tally), m_log(log), m_ending(ending)
{
    for (const ShopEntry& entry : read_shop_entries())
        hold(entry);
    name_shops();
    show_selected();
}

ShopRoster::~ShopRoster()
{
    // The page's view refers to a shop's run and coupon buttons, so it goes while the shops still
    // exist.
    delete m_on_page.data();
    for (auto* shops : {&m_shops, &m_removed})
        for (const auto& shop : *shops) {
            if (m_outside)
                m_outside->remove_shop(shop->run());
            m_ending.remove_shop(shop->run());
        }
}

HeldShop& ShopRoster::hold(const ShopEntry& entry)
{
    auto shop = std::make_unique<HeldShop>(entry, m_settings, m_events, m_timeouts, m_history,
                                           m_tally, m_log, m_window);
    HeldShop& held = *shop;
    m_shops.push_back(std::move(shop));
    m_ending.add_shop(held.run(), held.session());
    connect(&held, &HeldShop::changed, this, [this, &held] {
        const auto found = std::find_if(m_shops.begin(), m_shops.end(),
                                        [&held](const auto& shop) { return shop.get() == &held; });
        if (found != m_shops.end())
            emit shop_changed(static_cast<int>(found - m_shops.begin()));
    });
    return held;
}

void ShopRoster::start_logins(RunOutsideWindow& outside)
{
    // From here on a non-null m_outside also tells add() to start a new shop's login at once.
    m_outside = &outside;
    connect(&outside, &RunOutsideWindow::start_all_requested, this, &ShopRoster::start_all);
    connect(&outside, &RunOutsideWindow::stop_all_requested, this, &ShopRoster::stop_all);
    for (const auto& shop : m_shops)
        start_login(*shop);
    name_shops();
    show_selected();
}

void ShopRoster::start_login(HeldShop& shop)
{
    // The login session has to exist before the next line dereferences it, and the notices are
    // wired before a resumed run can start.
    shop.start_login();
    LoginSession& login = *shop.login_session();
    m_ending.attach_login_session(shop.run(), &login);
    m_outside->add_shop(shop.run(), shop.session(), shop.entry().name);
    wire_login_notices(*m_outside, login.keeper(), shop.run());
    resume_run_if_asked(shop.run(), login.keeper());
}

void ShopRoster::select(int index)
{
    if (index < 0 || index >= count() || index == m_selected)
        return;
    m_selected = index;
    show_selected();
    emit selected_changed();
}

void ShopRoster::show_selected()
{
    // Goes at once: what it connected are the page's controls to this shop, and a click being
    // handled beneath this holds the shop itself, not the view.
    delete m_on_page.data();
    HeldShop& shop = this->shop(m_selected);
    m_on_page = new ShopOnPage(m_window, shop.run(), shop.coupon_buttons());
    if (count() > 1)
        m_on_page->set_shop_name(shop.entry().name);
    if (LoginSession* login = shop.login_session())
        m_on_page->show_login(login->keeper());
    if (m_outside)
        m_outside->set_shown_shop(&shop.run());
}

void ShopRoster::add()
{
    std::vector<ShopEntry> entries;
    for (const auto& shop : m_shops)
        entries.push_back(shop->entry());
    HeldShop& shop = hold({make_shop_group(), new_shop_name(entries)});
    save();
    if (m_outside)
        start_login(shop);
    // With the second shop the first one gets its name shown too. The list is rebuilt before
    // m_selected moves, so the new row exists when selected_changed() points to it.
    name_shops();
    emit shops_changed();
    m_selected = count() - 1;
    show_selected();
    emit selected_changed();
}

void ShopRoster::rename(int index, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (index < 0 || index >= count() || trimmed.isEmpty() || trimmed == shop(index).entry().name)
        return;
    HeldShop& renamed = shop(index);
    renamed.rename(trimmed);
    save();
    if (m_outside)
        m_outside->rename_shop(renamed.run(), trimmed);
    name_shops();
    emit shops_changed();
}

void ShopRoster::remove(int index)
{
    if (index < 0 || index >= count() || count() == 1)
        return;
    // Taken out before anything is told, so that count() and the saved list already leave it out.
    auto removed = std::move(m_shops[static_cast<std::size_t>(index)]);
    m_shops.erase(m_shops.begin() + index);
    save();
    if (m_outside)
        m_outside->remove_shop(removed->run());
    // Stopped by the seller's choice: nothing of it starts again, after a restart neither.
    removed->run().stop();
    removed->coupon_buttons().close_window();
    m_removed.push_back(std::move(removed));
    // Removing 0 with 2 selected gives 1, the same shop; removing 2 with 2 selected gives 1, the
    // one before; removing 0 with 0 selected keeps 0, the next shop.
    if (m_selected >= index && m_selected > 0)
        --m_selected;
    name_shops();
    emit shops_changed();
    show_selected();
    emit selected_changed();
    // This may delete the shop right away, so it follows show_selected(), which has dropped the
    // view that used the shop.
    let_removed_go();
}

void ShopRoster::let_removed_go()
{
    for (auto it = m_removed.begin(); it != m_removed.end();) {
        HeldShop& shop = **it;
        if (!shop.at_rest()) {
            ++it;
            continue;
        }
        m_ending.remove_shop(shop.run());
        // Copied, because the erase destroys the shop that holds it; the browser's files are
        // deleted only after the shop is gone.
        const ShopEntry entry = shop.entry();
        const QString browser = browser_storage_directory(entry.group);
        it = m_removed.erase(it);
        // Its own values and its login go with it; its records stay in the history. The first
        // shop's values are the store's top-level ones, which no other shop reads.
        if (!entry.group.isEmpty())
            remove_settings_group(entry.group);
        QDir(browser).removeRecursively();
    }
    if (!m_removed.empty())
        QTimer::singleShot(kRemovedCheckMs, this, &ShopRoster::let_removed_go);
}

void ShopRoster::start_all()
{
    // The program's start for every shop, the shown one too: a shop that cannot start says why in
    // the log under its name, and no box holds the others' starts.
    for_each_shop_later([](ShopRun& run) { run.auto_send(ShopRun::StartedBy::program); });
}

void ShopRoster::stop_all()
{
    for_each_shop_later([](ShopRun& run) { run.stop(); });
}

void ShopRoster::for_each_shop_later(const std::function<void(ShopRun&)>& action)
{
    // Each from the event loop on its own: a start or a stop writes the run's mark while the window
    // answers, and none is held beneath another's. A shop removed meanwhile is left alone.
    for (const auto& shop : m_shops)
        QTimer::singleShot(0, shop.get(), [this, shop = shop.get(), action] {
            // A deleted shop takes its timer with it; this check catches one that still waits in
            // m_removed.
            if (std::any_of(m_shops.begin(), m_shops.end(),
                            [shop](const auto& held) { return held.get() == shop; }))
                action(shop->run());
        });
}

void ShopRoster::save() const
{
    std::vector<ShopEntry> entries;
    for (const auto& shop : m_shops)
        entries.push_back(shop->entry());
    write_shop_entries(entries);
}

void ShopRoster::name_shops()
{
    const bool several = count() > 1;
    m_log.name_sources(several);
    for (const auto& shop : m_shops)
        if (LoginSession* login = shop->login_session())
            login->login_window().name_shop(several ? shop->entry().name : QString());
    // The constructor calls this before any view exists; show_selected() names the view it makes.
    if (m_on_page)
        m_on_page->set_shop_name(several ? shop(m_selected).entry().name : QString());
}
