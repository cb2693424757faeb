// The memory of the whole program (its own process and the browser's helper processes, each and
// summed, resident and proportional) while it waits: with the login page loaded, after a login
// with the login window hidden, while the seller looks at the login window again, hidden once
// more, and after a keep-alive. Runs the program's window and login browser against the simulated
// marketplace; needs a display (xvfb-run -a). Exits 1 when the program logged in and hidden
// misses its goal. Proportional memory divides shared pages among every process that maps them:
// another program with the browser library running beside it lowers the figures.

#include "app/program_wiring.h"
#include "app/shop_on_page.h"
#include "engine/heap_arenas.h"
#include "engine/qt_window_events.h"
#include "sending/shop_run.h"
#include "session/browser_rendering.h"
#include "session/browser_switches.h"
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
#include <algorithm>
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

// The goal for the program waiting with a login and its login window hidden: the proportional
// memory of all its processes, summed.
constexpr double kHiddenGoalMb = 70.0;

// Parent, kind and memory of every process.
struct ProcessInfo
{
    int parent = 0;
    int threads = 0;
    // Whether the browser's library is mapped: its pages count in the proportional memory of every
    // process that maps them, ours or not.
    bool maps_browser = false;
    // The browser's --type (and --utility-sub-type) from the command line; empty for the program.
    std::string kind;
    long resident_kb = 0;
    long proportional_kb = 0; // shared pages divided among the processes that share them
};

std::string process_kind(const std::filesystem::path& process)
{
    std::ifstream command_line(process / "cmdline");
    std::string kind;
    std::string argument;
    while (std::getline(command_line, argument, '\0')) {
        if (argument.rfind("--type=", 0) == 0)
            kind = argument.substr(7) + kind;
        else if (argument.rfind("--utility-sub-type=", 0) == 0)
            kind += " " + argument.substr(19);
        else if (argument == "--no-zygote-sandbox")
            kind += " (unsandboxed)";
    }
    return kind;
}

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
            else if (line.rfind("Threads:", 0) == 0)
                info.threads = std::atoi(line.c_str() + 8);
            else if (line.rfind("VmRSS:", 0) == 0)
                info.resident_kb = std::atol(line.c_str() + 6);
        }
        std::ifstream rollup(entry.path() / "smaps_rollup");
        while (std::getline(rollup, line))
            if (line.rfind("Pss:", 0) == 0)
                info.proportional_kb = std::atol(line.c_str() + 4);
        info.kind = process_kind(entry.path());
        std::ifstream maps(entry.path() / "maps");
        while (!info.maps_browser && std::getline(maps, line))
            info.maps_browser = line.find("libQt6WebEngineCore") != std::string::npos;
        processes[std::stoi(name)] = info;
    }
    return processes;
}

struct Summed
{
    double resident_mb = 0;
    double proportional_mb = 0;
};

// This process and all its descendants (the browser's zygotes, renderers and utilities), each
// on a line of its own, then summed.
Summed report(const char* moment)
{
    const auto processes = all_processes();
    std::map<int, bool> ours{{getpid(), true}};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, info] : processes)
            if (!ours.count(pid) && ours.count(info.parent))
                grew = ours[pid] = true;
    }
    Summed summed;
    std::printf("%s\n", moment);
    for (const auto& [pid, unused] : ours) {
        if (!processes.count(pid))
            continue;
        const ProcessInfo& info = processes.at(pid);
        // A zygote's children keep its command line: under the sandbox the zygote proper (one
        // thread), else renderers or utilities started sandboxed.
        const bool zygote_child = info.kind == "zygote" && processes.count(info.parent) &&
                                  processes.at(info.parent).kind == "zygote";
        const std::string kind = info.kind.empty()                  ? "program"
                                 : zygote_child && info.threads > 1 ? "renderer (zygote's child)"
                                 : zygote_child                     ? "zygote (sandboxed)"
                                                                    : info.kind;
        std::printf("    %-28s RSS %6.1f MB, PSS %6.1f MB\n", kind.c_str(),
                    info.resident_kb / 1024.0, info.proportional_kb / 1024.0);
        summed.resident_mb += info.resident_kb / 1024.0;
        summed.proportional_mb += info.proportional_kb / 1024.0;
    }
    std::printf("    %zu processes, summed RSS %6.1f MB, PSS %6.1f MB\n", ours.size(),
                summed.resident_mb, summed.proportional_mb);
    const auto others_sharing =
        std::count_if(processes.begin(), processes.end(),
                      [&](const auto& p) { return p.second.maps_browser && !ours.count(p.first); });
    if (others_sharing > 0)
        std::printf("    (PSS lowered: %ld other processes map the browser library)\n",
                    static_cast<long>(others_sharing));
    std::fflush(stdout);
    return summed;
}

// The logged-in hidden program against its goal; false on a miss.
bool report_hidden(const char* moment)
{
    const Summed summed = report(moment);
    const bool met = summed.proportional_mb <= kHiddenGoalMb;
    std::printf("    summed PSS %6.1f MB (goal <= %.0f MB: %s), summed RSS %6.1f MB\n",
                summed.proportional_mb, kHiddenGoalMb, met ? "met" : "MISSED", summed.resident_mb);
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    use_one_heap_arena(); // as the program's main() does
    if (std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    // Drawn and started as the program does it.
    use_software_browser_rendering();
    use_program_browser_switches();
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
    LoginSession login(marketplace_session.session_state(), storage.path(),
                       marketplace_session.settings(), log);
    wire_login_session(run, login, log);
    shop_on_page.show_login(login.keeper());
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
    bool goals_met = report_hidden("logged in, window hidden");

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
    goals_met = report_hidden("logged in, window hidden again") && goals_met;

    // The keep-alive's page of its own must go, with its renderer, once the seller page loaded.
    login_window.renew_session();
    QTest::qWait(5000);
    goals_met = report_hidden("logged in, after a keep-alive") && goals_met;
    return goals_met ? 0 : 1;
}
