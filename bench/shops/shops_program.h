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
#include <functional>
#include <memory>
#include <string>

// The program holding several shops in one process, as the application wires them, each with its
// own shop of one simulated marketplace: a coupon and a number of visitors who may all get it.
// Its settings and history are in temporary folders; the window is not shown until asked.
class ShopsProgram final
{
  public:
    ShopsProgram(int shops, int visitors_per_shop);
    ~ShopsProgram();
    ShopsProgram(const ShopsProgram&) = delete;
    ShopsProgram& operator=(const ShopsProgram&) = delete;

    // The simulator's account of the shop at `index`.
    static std::string account(int index);

    MainWindow& window() { return *m_window; }
    ShopRoster& roster() { return *m_roster; }
    SimulatedMarketplace& marketplace() { return m_marketplace.marketplace(); }

    // One more shop, in the program and in the marketplace.
    void add_shop();
    // Every shop's visitors anew, none of them holding the coupon yet, and no grant recorded.
    void renew_visitors();
    // Every shop logged in with a session the simulator issued to it, without the browser, and
    // its coupon list read; false when a list did not come.
    bool log_in_without_browser();
    // Stops every run and waits until nothing of any shop is under way.
    void stop_all_and_settle();

  private:
    // The coupon and the visitors of the marketplace's shop for the shop at `index`.
    void stock(SimShop& shop, int index);
    void add_visitors(SimShop& shop, int index);

    const int m_visitors_per_shop;
    ScopedSettingsDirectory m_settings;
    QTemporaryDir m_directory;
    QtWindowEvents m_events;
    MarketplaceSession m_marketplace;
    RunLog m_log;
    std::unique_ptr<HistoryRecorder> m_history;
    DayTally m_tally{m_directory.filePath(QStringLiteral("day-sends"))};
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ProgramEnding> m_ending;
    std::unique_ptr<ShopRoster> m_roster;
};

// Handles the window's events until `done` holds; false when it did not within `limit_ms`.
bool handle_events_until(const std::function<bool()>& done, int limit_ms);
