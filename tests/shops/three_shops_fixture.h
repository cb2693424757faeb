#pragma once

#include "app/program_ending.h"
#include "app/shop_roster.h"
#include "engine/qt_window_events.h"
#include "history/history_recorder.h"
#include "rules/day_tally.h"
#include "tests/qt_support/qt_test_environment.h"
#include "tests/support/marketplace_session.h"
#include "ui/main_window.h"
#include "ui/run_log.h"

#include <QTemporaryDir>
#include <memory>
#include <string>

// The program holding three shops, each logged in to its own shop of one simulated marketplace
// with its coupon list read: shop N has N + 1 visitors who may each get a coupon. The shops'
// countdowns tick every few milliseconds instead of every second, so that a one-minute frequency
// brings the next cycle within a moment; nothing else of the program is hurried.
class ThreeShopsFixture
{
  public:
    ThreeShopsFixture();
    ~ThreeShopsFixture();
    ThreeShopsFixture(const ThreeShopsFixture&) = delete;
    ThreeShopsFixture& operator=(const ThreeShopsFixture&) = delete;

    static constexpr int kShops = 3;

    ShopRoster& roster() { return *m_roster; }
    HeldShop& shop(int index) { return m_roster->shop(index); }
    SimulatedMarketplace& marketplace() { return m_marketplace.marketplace(); }
    // The simulator's account of the shop at `index`.
    static std::string account(int index);
    RunLog& log() { return m_log; }
    MainWindow& window() { return *m_window; }
    HistoryRecorder& history() { return *m_history; }

    // The cycles of the shop at `index` that sent to every visitor, since the fixture began.
    int cycles_done(int index) const { return m_cycles_done[index]; }
    // The coupons the simulator granted in the shop at `index`.
    std::size_t grants(int index);
    // Waits, handling events, until `condition` holds; false when it did not within `timeout_ms`.
    static bool wait_until(const std::function<bool()>& condition, int timeout_ms = 30000);
    // Waits until every shop has done `cycles` cycles since the fixture began.
    bool every_shop_reaches(int cycles);
    // Stops every run and waits until no cycle is under way, so that the shops may go.
    void stop_all_and_settle();

  private:
    ScopedSettingsDirectory m_settings;
    QTemporaryDir m_directory;
    QtWindowEvents m_events;
    MarketplaceSession m_marketplace;
    RunLog m_log;
    std::unique_ptr<HistoryRecorder> m_history;
    std::unique_ptr<DayTally> m_tally;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ProgramEnding> m_ending;
    std::unique_ptr<ShopRoster> m_roster;
    int m_cycles_done[kShops] = {};
};
