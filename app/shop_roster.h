#pragma once

#include "app/held_shop.h"
#include "ui/shop_list_settings.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class DayTally;
class HistoryRecorder;
class MainWindow;
class ProgramEnding;
class RunLog;
class RunOutsideWindow;
class ShopOnPage;
class WindowEvents;
struct ShopSettings;

// The shops the program holds, in the order the seller sees them, and the one the window shows.
// Adding, renaming and removing a shop is kept in the settings at once. Selecting another shop
// only changes what the window shows: every shop's run goes on. A removed shop stops at once and
// goes once nothing of it is under way; its history stays.
class ShopRoster final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShopRoster)

  public:
    // Holds the shops the settings list, the first one shown. Every part given must outlive this.
    // The shops' clients wait for the marketplace as `timeouts` say.
    ShopRoster(MainWindow& window, const ShopSettings& settings, WindowEvents& events,
               HistoryRecorder& history, DayTally& tally, RunLog& log, ProgramEnding& ending,
               HttpTimeouts timeouts = {}, QObject* parent = nullptr);
    ~ShopRoster() override;

    int count() const { return static_cast<int>(m_shops.size()); }
    HeldShop& shop(int index) { return *m_shops[static_cast<std::size_t>(index)]; }
    const HeldShop& shop(int index) const { return *m_shops[static_cast<std::size_t>(index)]; }
    int selected() const { return m_selected; }

    void select(int index);
    // 添加店铺: a new shop after the others, named 店铺N, shown at once.
    void add();
    void rename(int index, const QString& name);
    // The seller has confirmed; the last shop is never removed.
    void remove(int index);
    // 全部开始 and 全部停止: what each shop's own buttons do, except that a shop that cannot start
    // (no login, no coupons) is told in the log, not in a box, and is not marked to go on after a
    // restart.
    void start_all();
    void stop_all();

    // After the window's first paint: each shop's login browser starts, and the shops are told
    // of outside the window; a shop added later starts both at once. Both must outlive this.
    void start_logins(RunOutsideWindow& outside);

  signals:
    // A shop was added, removed or renamed.
    void shops_changed();
    // The shown shop changed.
    void selected_changed();
    // A shop's login changed.
    void shop_changed(int index);

  private:
    HeldShop& hold(const ShopEntry& entry);
    void start_login(HeldShop& shop);
    void show_selected();
    void save() const;
    void for_each_shop_later(const std::function<void(ShopRun&)>& action);
    // Log lines, notices and the status line name their shop while there are several.
    void name_shops();
    // Deletes the removed shops that have nothing under way any more.
    void let_removed_go();

    MainWindow& m_window;
    const ShopSettings& m_settings;
    WindowEvents& m_events;
    const HttpTimeouts m_timeouts;
    HistoryRecorder& m_history;
    DayTally& m_tally;
    RunLog& m_log;
    ProgramEnding& m_ending;
    RunOutsideWindow* m_outside = nullptr;
    std::vector<std::unique_ptr<HeldShop>> m_shops;
    std::vector<std::unique_ptr<HeldShop>> m_removed;
    int m_selected = 0;
    QPointer<ShopOnPage> m_on_page;
};
