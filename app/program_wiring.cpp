#include "app/program_wiring.h"

#include "app/program_ending.h"
#include "coupons/coupon_buttons.h"
#include "history/history_page.h"
#include "history/history_recorder.h"
#include "rules/rules_page.h"
#include "sending/login_completion.h"
#include "sending/run_controls.h"
#include "sending/run_outside_window.h"
#include "session/login_session.h"
#include "session/session_keeper.h"
#include "shop/shop_client.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QGuiApplication>

RunControls& wire_main_window(MainWindow& window, const ShopClient& shop, SendHistory& history)
{
    // The window owns the coupon buttons and the run controls.
    auto* coupon_buttons = new CouponButtons(window, shop, shop.session());
    return *new RunControls(window, shop, shop.session(), history, coupon_buttons->refresher());
}

void wire_history(MainWindow& window, HistoryRecorder& recorder)
{
    window.add_section("超级按钮_发券记录", QStringLiteral("发券记录"), new HistoryPage(recorder));
}

void wire_rules(MainWindow& window, HistoryRecorder& recorder)
{
    window.add_section("超级按钮_发券规则", QStringLiteral("发券规则"), new RulesPage(recorder));
}

void wire_login_session(RunControls& run_controls, LoginSession& login_session)
{
    QObject::connect(&login_session.keeper(), &SessionKeeper::session_captured, &run_controls,
                     [&run_controls] { complete_login(run_controls); });
    // A cycle whose requests the marketplace refuses turns to the login for a fresh session.
    run_controls.cycle().set_session_renewal(&login_session.keeper());
}

void wire_login_notices(RunOutsideWindow& outside_window, SessionKeeper& keeper)
{
    QObject::connect(&keeper, &SessionKeeper::session_lost, &outside_window,
                     &RunOutsideWindow::login_lost);
    QObject::connect(&keeper, &SessionKeeper::session_captured, &outside_window,
                     &RunOutsideWindow::login_captured);
}

void wire_program_ending(ProgramEnding& ending, MainWindow& window)
{
    QObject::connect(&window, &MainWindow::exit_requested, &ending, &ProgramEnding::request);
    // The desktop saves its session before it ends it: the moment to write what is held.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(application, &QGuiApplication::commitDataRequest, &ending,
                         &ProgramEnding::request);
}
