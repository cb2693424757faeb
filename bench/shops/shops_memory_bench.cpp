// The memory each extra logged-in shop costs: the program holding one shop, then three, each
// logged in through its own login browser on its own profile (as the program starts them after
// the window's first paint) with the simulator's numbered accounts, the login windows hidden.
// Sums the proportional memory of the program and the processes it started at each, and reports
// (PSS(3) - PSS(1)) / 2. Needs a display (xvfb-run -a). Exits 1 when the goal is missed.

#include "bench/session/browser_login.h"
#include "bench/session/process_memory.h"
#include "bench/shops/shops_program.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "session/session_keeper.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kShops = 3;
constexpr double kPerExtraShopGoalMb = 1.0;
// How long the processes settle after the logins before they are measured.
constexpr int kSettleMs = 5000;

// Starts the login browser of the shop at `index` and logs it in; false when it did not.
bool log_in_through_browser(ShopsProgram& program, int index)
{
    HeldShop& shop = program.roster().shop(index);
    shop.start_login();
    const QString account = QString::fromStdString(ShopsProgram::account(index));
    LoginSession& login = *shop.login_session();
    // What the shop's login button does: the login window opens and waits for the login.
    login.keeper().login_clicked();
    return submit_browser_login(login.login_window(), account) &&
           wait_until([&shop] { return shop.session().logged_in == 1; }) &&
           wait_until([&login] { return !login.login_window().browser_running(); });
}

} // namespace

int main(int argc, char** argv)
{
    // The login profiles go to a temporary folder, not to the seller's.
    QTemporaryDir data_home;
    setenv("XDG_DATA_HOME", data_home.path().toLocal8Bit().constData(), 1);
    start_browser_as_program_does();
    QApplication application(argc, argv);
    ShopsProgram program(1, 0);
    program.window().show();

    if (!log_in_through_browser(program, 0))
        return 1;
    QTest::qWait(kSettleMs);
    const ProcessMemory one = report_process_memory("1 shop logged in, its login window hidden");

    for (int index = 1; index < kShops; ++index) {
        program.add_shop();
        if (!log_in_through_browser(program, index))
            return 1;
    }
    QTest::qWait(kSettleMs);
    const ProcessMemory several =
        report_process_memory("3 shops logged in, their login windows hidden");

    const double per_extra_mb = (several.proportional_mb - one.proportional_mb) / (kShops - 1);
    const bool met = per_extra_mb <= kPerExtraShopGoalMb;
    std::printf("summed PSS %.1f MB with 1 shop, %.1f MB with %d: %.1f MB per extra shop (goal <= "
                "%.0f MB: %s); summed RSS %.1f MB, %.1f MB\n",
                one.proportional_mb, several.proportional_mb, kShops, per_extra_mb,
                kPerExtraShopGoalMb, met ? "met" : "MISSED", one.resident_mb, several.resident_mb);
    return met ? 0 : 1;
}
