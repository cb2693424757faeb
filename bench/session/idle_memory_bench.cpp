// The memory of the whole program (its own process and every process it started, each and summed,
// resident and proportional) while it waits: before a login, after a login with the login window
// hidden, while the seller looks at the login window again, hidden once more, and after a
// keep-alive; and the time from a press of the login button to the page drawn in the window. Runs
// the program's window and the seller's browser (Debian's chromium here) against the simulated
// marketplace. Exits 1 when the program logged in and hidden misses its goal, or runs a browser.
// Proportional memory divides shared pages among every process that maps them: another browser
// running beside it lowers the figures.

#include "app/program_wiring.h"
#include "app/shop_on_page.h"
#include "bench/session/browser_login.h"
#include "bench/session/process_memory.h"
#include "engine/qt_window_events.h"
#include "sending/shop_run.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "shop/session_state.h"
#include "tests/program_support/history_slot.h"
#include "tests/program_support/login_by_hand.h"
#include "tests/qt_support/find_control.h"
#include "tests/support/marketplace_session.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

// The goal for the program waiting with a login and its login window hidden: the proportional
// memory of all its processes, summed.
constexpr double kHiddenGoalMb = 45.0;
// How long the processes settle before they are measured.
constexpr int kSettleMs = 5000;

// The logged-in hidden program against its goal: no browser running, and the summed memory within
// its goal; false on a miss.
bool report_hidden(const char* moment, const LoginBrowserWindow& login_window)
{
    const ProcessMemory summed = report_process_memory(moment);
    const bool met = summed.proportional_mb <= kHiddenGoalMb && !login_window.browser_running();
    std::printf("    summed PSS %6.1f MB (goal <= %.0f MB, no browser running: %s), summed RSS "
                "%6.1f MB\n",
                summed.proportional_mb, kHiddenGoalMb, met ? "met" : "MISSED", summed.resident_mb);
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    start_browser_as_program_does();
    QApplication application(argc, argv);
    QtWindowEvents window_events;
    MarketplaceSession marketplace_session(window_events);
    marketplace_session.session_state().set_cookie_header({});
    marketplace_session.session_state().session_token.clear();
    marketplace_session.session_state().logged_in = 0;
    set_message_handler([](const ShownMessage&) { return MessageAnswer::Ok; });
    QTemporaryDir storage;

    RunLog log;
    HistorySlot no_history;
    ShopRun run(marketplace_session.client(), no_history, ShopScope{});
    wire_run_log(run, log);
    MainWindow window;
    log.attach_box(window.log_box());
    const auto detach_log_box = qScopeGuard([&log] { log.attach_box(nullptr); });
    ShopOnPage& shop_on_page = wire_operation_page(window, run, marketplace_session.client());
    window.show();
    LoginSession login(marketplace_session.session_state(), marketplace_session.client(),
                       storage.path(), marketplace_session.settings(), log);
    wire_login_session(run, login, log);
    shop_on_page.show_login(login.keeper());
    LoginBrowserWindow& login_window = login.login_window();
    // At start-up the seller page is loaded over the shop's own client, with no browser.
    if (!wait_until(
            [&] { return to_qstring(log.since(0)).contains(QStringLiteral("请手动登陆")); }))
        return 1;
    QTest::qWait(kSettleMs);
    report_process_memory("login page reached, no login, window hidden");

    // The seller's press of the login button to the seller page drawn in the window: the
    // browser's start, its page's load and first frame.
    QElapsedTimer opening;
    opening.start();
    QTest::mouseClick(control<QPushButton>(window, "按钮_登陆"), Qt::LeftButton);
    if (!wait_until([&] { return login_page_ready(login_window); }))
        return 1;
    std::printf("login button pressed, page drawn in %lld ms\n",
                static_cast<long long>(opening.elapsed()));
    if (!submit_browser_login(login_window, QStringLiteral("青禾小店:小青")) ||
        !wait_until([&] { return marketplace_session.session_state().logged_in == 1; }) ||
        !wait_until([&] { return !login_window.browser_running(); }))
        return 1;
    QTest::qWait(kSettleMs);
    bool goals_met = report_hidden("logged in, window hidden", login_window);

    opening.restart();
    login_window.show();
    wait_until([&] { return login_page_ready(login_window); });
    std::printf("login window shown again, page drawn in %lld ms\n",
                static_cast<long long>(opening.elapsed()));
    QTest::qWait(kSettleMs);
    report_process_memory("logged in, login window shown");

    login_window.hide();
    wait_until([&] { return !login_window.browser_running(); });
    QTest::qWait(kSettleMs);
    goals_met = report_hidden("logged in, window hidden again", login_window) && goals_met;

    // The keep-alive loads the seller page over the shop's own client: no browser starts.
    login_window.renew_session();
    wait_until([&] { return !login_window.renewal_pending(); });
    QTest::qWait(kSettleMs);
    goals_met = report_hidden("logged in, after a keep-alive", login_window) && goals_met;
    return goals_met ? 0 : 1;
}
