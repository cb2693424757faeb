// The resident memory of the whole program (its own process and the browser's helper processes,
// summed) while it waits: with the login page loaded, after a login with the login window hidden,
// while the seller looks at the login window again, hidden once more, and after a keep-alive. Runs
// the program's window and login browser against the simulated marketplace; needs a display
// (xvfb-run -a).

#include "app/program_wiring.h"
#include "engine/qt_window_events.h"
#include "sending/shop_run.h"
#include "session/browser_rendering.h"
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
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

namespace {

bool wait_until(const std::function<bool()>& condition, int timeout_ms = 30000)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

// Parent and resident kilobytes of every process.
struct ProcessInfo
{
    int parent = 0;
    long resident_kb = 0;
    long proportional_kb = 0; // shared pages counted once across the processes that share them
};

std::map<int, ProcessInfo> all_processes()
{
    std::map<int, ProcessInfo> processes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status(entry.path() / "status");
        ProcessInfo info;
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0)
                info.parent = std::atoi(line.c_str() + 5);
            else if (line.rfind("VmRSS:", 0) == 0)
                info.resident_kb = std::atol(line.c_str() + 6);
        }
        std::ifstream rollup(entry.path() / "smaps_rollup");
        while (std::getline(rollup, line))
            if (line.rfind("Pss:", 0) == 0)
                info.proportional_kb = std::atol(line.c_str() + 4);
        processes[std::stoi(name)] = info;
    }
    return processes;
}

// This process and all its descendants (the browser's zygotes, renderers and utilities).
void report(const char* moment)
{
    const auto processes = all_processes();
    std::map<int, bool> ours{{getpid(), true}};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, info] : processes)
            if (!ours.count(pid) && ours.count(info.parent))
                grew = ours[pid] = true;
    }
    long total_kb = 0;
    long proportional_kb = 0;
    for (const auto& [pid, unused] : ours) {
        if (!processes.count(pid))
            continue;
        total_kb += processes.at(pid).resident_kb;
        proportional_kb += processes.at(pid).proportional_kb;
    }
    std::printf("%-34s program %6.1f MB, %zu processes, summed RSS %6.1f MB, PSS %6.1f MB\n",
                moment, processes.at(getpid()).resident_kb / 1024.0, ours.size(), total_kb / 1024.0,
                proportional_kb / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // Drawn as the program draws it.
    use_software_browser_rendering();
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
    ShopRun run(marketplace_session.client(), no_history);
    wire_run_log(run, log);
    MainWindow window;
    log.attach_box(window.log_box());
    const auto detach_log_box = qScopeGuard([&log] { log.attach_box(nullptr); });
    wire_operation_page(window, run, marketplace_session.client());
    window.show();
    LoginSession login(window, marketplace_session.session_state(), storage.path(),
                       marketplace_session.settings(), log);
    wire_login_session(run, login, log);
    LoginBrowserWindow& login_window = login.login_window();
    if (!wait_until([&] { return login_window.is_complete(); }))
        return 1;
    QTest::qWait(5000);
    report("login page loaded, window hidden");

    QTest::mouseClick(control<QPushButton>(window, "按钮_登陆"), Qt::LeftButton);
    control<QWebEngineView>(login_window, "超文本浏览框1")
        ->page()
        ->runJavaScript(
            QStringLiteral("document.getElementById('login-account').value = '青禾小店:小青';"
                           "document.getElementById('login-password').value = 's';"
                           "document.getElementById('login-box').submit();"));
    if (!wait_until([&] { return marketplace_session.session_state().logged_in == 1; }))
        return 1;
    QTest::qWait(5000);
    report("logged in, window hidden");

    // The window builds its page afresh when shown: how long until the seller page is there.
    QElapsedTimer opening;
    opening.start();
    login_window.show();
    wait_until([&] { return login_window.is_complete(); });
    std::printf("login window shown, page loaded in %lld ms\n",
                static_cast<long long>(opening.elapsed()));
    QTest::qWait(5000);
    report("logged in, login window shown");

    login_window.hide();
    QTest::qWait(5000);
    report("logged in, window hidden again");

    // The keep-alive's page of its own must go, with its renderer, once the seller page loaded.
    login_window.renew_session();
    QTest::qWait(5000);
    report("logged in, after a keep-alive");
    return 0;
}
