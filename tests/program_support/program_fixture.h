#pragma once

#include "engine/qt_window_events.h"
#include "sending/shop_run.h"
#include "shop/http_transfer.h"
#include "shop/session_state.h"
#include "tests/program_support/history_slot.h"
#include "tests/qt_support/find_control.h"
#include "tests/qt_support/qt_test_environment.h"
#include "tests/support/marketplace_session.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/run_log.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QWidget;

// The whole program in one process: the main window wired as at start-up, with the application's
// window events, a login held for the simulated marketplace, the program's clock fixed at 9:05:07
// on 30 January 2015 and the message boxes recorded instead of shown.
class ProgramFixture
{
  public:
    // `settings_file` is what the settings file holds when the program starts (INI text, such
    // as "[General]\nfqpl=15\n"); none by default. The shop client has the time-outs given.
    explicit ProgramFixture(const QByteArray& settings_file = {},
                            HttpTimeouts timeouts = kTestHttpTimeouts);
    ~ProgramFixture();

    MainWindow& window() { return *m_window; }
    ShopRun& run() { return *m_run; }
    // The program's run log, which the window's log box shows.
    RunLog& run_log() { return m_log; }
    // The history the program records into and counts the day's budget with; none by default.
    void use_history(SendHistory& history) { m_history.use(&history); }
    // The history the program records into: the one handed over with use_history, if any.
    SendHistory& history() { return m_history; }
    // Ends the window first: a fixture whose pages use parts of its own (a history recorder) ends
    // the window before those parts go.
    void close_window();
    SimulatedMarketplace& marketplace() { return m_session.marketplace(); }
    MarketplaceSession& session() { return m_session; }
    const std::vector<ShownMessage>& messages() const { return m_messages; }

    // A control of the window by its name, or of the run: its countdown is 时钟_倒计时.
    template <class Control> Control* control(const char* name)
    {
        if (Control* found = ::control<Control>(*m_window, name))
            return found;
        return ::control<Control>(*m_run, name);
    }
    void click(const char* button);
    // Waits, while the window thread handles events, until no cycle is underway: the cycle a
    // click, a tick or a start began has ended, with any start kept for after it, and so has the
    // refresh of the coupon list that a cycle asked for and the cycle it brings. A failure when it
    // has not ended within a minute.
    void await_cycle_end();
    // Waits the same way until no refresh, creation or cancellation of coupons is under way, and
    // what each told has been told.
    void await_coupon_work();
    bool coupon_work_underway();
    // Clicks `button` and waits for the cycle it begins, if any, to end.
    void click_and_await_cycle(const char* button);
    // The seller types `text` over the whole frequency box and presses Enter.
    void set_frequency(const QString& text);
    // Clicks `button` once the window thread has handled events for `delay_ms`, e.g. while a
    // cycle waits in its fetch.
    void click_later(const char* button, int delay_ms);
    // Clicks `button` as soon as `reached` holds, checked every few milliseconds while the window
    // thread handles events: a click at a state, whatever the machine's speed.
    void click_when(const char* button, std::function<bool()> reached);
    // Runs `action` on the window thread as soon as `reached` holds, checked the same way.
    void when(std::function<bool()> reached, std::function<void()> action);

    // Adds `count` visitors uv1, uv2, ... whose cstatus runs 0, 1, 2, 3 in turn, or is what
    // `cstatus_of` gives for each visitor's number.
    void add_visitors(int count, const std::function<int(int)>& cstatus_of = {});
    // Refreshes the coupon list and waits until the table holds its reply.
    void fill_coupon_table();
    // The send requests the marketplace received, as "id/uv".
    std::vector<std::string> sends();
    std::vector<std::string> visitor_pages_requested();
    std::vector<RecordedRequest> requests_to(const std::string& path);
    // What the run log holds: all of it, as the fixture's log begins with the program.
    QString log_added() const;

  private:
    // Handles events until `underway` no longer holds; a failure naming `what` when it still holds
    // after a minute.
    void await_end_of(const std::function<bool()>& underway, const char* what);

    ScopedSettingsDirectory m_settings;
    RunLog m_log;
    QtWindowEvents m_events;
    MarketplaceSession m_session;
    HistorySlot m_history;
    std::unique_ptr<ShopRun> m_run;
    std::unique_ptr<MainWindow> m_window;
    std::vector<ShownMessage> m_messages;
};

QString row_text(QTreeWidget* table, int row, int column);

// Types `text` into `widget` key by key, each key carrying its character as a keyboard or an
// input method gives it: full-width digits and Chinese too, which QTest::keyClicks cannot type.
void type_keys(QWidget* widget, const QString& text);

// The threads of this process: the pool's threads and a request's thread must all be gone once a
// cycle has ended, however it ended.
int live_threads();
