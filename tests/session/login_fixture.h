#pragma once

#include "tests/program_support/history_slot.h"
#include "tests/qt_support/qt_test_environment.h"
#include "tests/support/marketplace_session.h"
#include "ui/message_box.h"
#include "ui/run_log.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class LoginBrowserWindow;
class LoginSession;
class MainWindow;
class QTimer;
class ShopOnPage;
class ShopRun;

// Generous for a loaded machine, bounded so that a broken login fails instead of hanging.
constexpr int kLoginPatience = 20000;

// Handles window events until `condition` holds; false when it did not within `timeout_ms`.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = kLoginPatience);

extern const QString kPageLoadedLog;

// The whole program on one simulated marketplace, with a login browser of its own whose profile
// lives in a temporary directory, and no login held yet.
class LoginSessionFixture : public ::testing::Test
{
  protected:
    LoginSessionFixture();
    ~LoginSessionFixture() override;

    // Makes the shop's run and the main window showing it as start-up does, in place of any there
    // were.
    void open_window();
    // Detaches the window's log box and ends the window.
    void close_window();
    // Makes the login session (and its browser) as start-up does, wired to the shop's run.
    void start_login_session();

    // Whether the run log holds `text` anywhere.
    bool log_holds(const QString& text) const;

    LoginBrowserWindow& login_window();
    QTimer* timer(const char* name) const;
    QString login_info() const;
    std::string browser_token() const;

    // Logs in on the shown login window's page by hand, once it is drawn.
    void submit_login_form(const QString& account);
    // The seller presses the login button, then logs in inside the browser while the login check
    // is already waiting for the token; returns once the login's coupon refresh has answered.
    void log_in_through_browser();

    MarketplaceSession marketplace_session;
    ScopedSettingsDirectory settings;
    // The program's run log, which the window's log box shows.
    RunLog run_log;
    QTemporaryDir storage;
    std::vector<ShownMessage> messages;
    HistorySlot history;
    std::unique_ptr<ShopRun> run;
    std::unique_ptr<MainWindow> window;
    // The window's view of the run's shop; the window owns it.
    ShopOnPage* shop_on_page = nullptr;
    std::unique_ptr<LoginSession> login;
};
