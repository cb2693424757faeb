// The memory of the whole program (its own process and the browser's helper processes, each and
// summed, resident and proportional) while it waits: with the login page loaded, after a login
// with the login window hidden, while the seller looks at the login window again, hidden once
// more, and after a keep-alive. Runs the program's window and login browser against the simulated
// marketplace; needs a display (xvfb-run -a). Exits 1 when the program logged in and hidden
// misses its goal. Proportional memory divides shared pages among every process that maps them:
// another program with the browser library running beside it lowers the figures.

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
#include "tests/qt_support/find_control.h"
#include "tests/support/marketplace_session.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/run_log.h"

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
constexpr double kHiddenGoalMb = 70.0;

// The logged-in hidden program against its goal; false on a miss.
bool report_hidden(const char* moment)
{
    const ProcessMemory summed = report_process_memory(moment);
    const bool met = summed.proportional_mb <= kHiddenGoalMb;
    std::printf("    summed PSS %6.1f MB (goal <= %.0f MB: %s), summed RSS %6.1f MB\n",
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
    if (!wait_until([&] { return login_window.is_complete(); }))
        return 1;
    QTest::qWait(5000);
    report_process_memory("login page loaded, window hidden");

    QTest::mouseClick(control<QPushButton>(window, "按钮_登陆"), Qt::LeftButton);
    if (!submit_browser_login(login_window, QStringLiteral("青禾小店:小青")) ||
        !wait_until([&] { return marketplace_session.session_state().logged_in == 1; }))
        return 1;
    QTest::qWait(5000);
    bool goals_met = report_hidden("logged in, window hidden");

    // The window builds its page afresh when shown: how long until the seller page is there.
    QElapsedTimer opening;
    opening.start();
    login_window.show();
    wait_until([&] { return login_window.is_complete(); });
    std::printf("login window shown, page loaded in %lld ms\n",
                static_cast<long long>(opening.elapsed()));
    QTest::qWait(5000);
    report_process_memory("logged in, login window shown");

    login_window.hide();
    QTest::qWait(5000);
    goals_met = report_hidden("logged in, window hidden again") && goals_met;

    // The keep-alive's page of its own must go, with its renderer, once the seller page loaded.
    login_window.renew_session();
    QTest::qWait(5000);
    goals_met = report_hidden("logged in, after a keep-alive") && goals_met;
    return goals_met ? 0 : 1;
}
