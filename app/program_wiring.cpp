/*
 * Joins parts built elsewhere through Qt connections and keeps no state of its own. Every
 * connection names a receiver or context object, so Qt drops it when either end is destroyed. Some
 * lambdas also refer to a further object, such as the log in wire_run_log, which must live as long
 * as the connection. The history and rules pages are made first, because wire_shop_list needs
 * both.
 */
#include "app/program_wiring.h"

#include "app/program_ending.h"
#include "app/shop_list_view.h"
#include "app/shop_on_page.h"
#include "app/shop_roster.h"
#include "coupons/coupon_buttons.h"
#include "history/history_page.h"
#include "history/history_recorder.h"
#include "rules/rules_page.h"
#include "sending/login_completion.h"
#include "sending/run_outside_window.h"
#include "sending/shop_run.h"
#include "session/login_session.h"
#include "session/session_keeper.h"
#include "session/shop_account.h"
#include "shop/shop_client.h"
#include "ui/main_window.h"
#include "ui/run_log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>

ShopOnPage& wire_operation_page(MainWindow& window, ShopRun& run, const ShopClient& shop)
{
    // The window owns the page's view of the shop and the coupon buttons.
    auto* buttons = new CouponButtons(window, run.coupons(), run.refresher(), shop, shop.session());
    return *new ShopOnPage(window, run, *buttons);
}

void wire_run_log(ShopRun& run, RunLog& log)
{
    QObject::connect(&run, &ShopRun::logged, &run,
                     [&log](const RunLogEntry& entry) { log.append(entry); });
}

HistoryPage& wire_history(MainWindow& window, HistoryRecorder& recorder)
{
    auto* page = new HistoryPage(recorder);
    window.add_section("超级按钮_发券记录", QStringLiteral("发券记录"), page);
    return *page;
}

RulesPage& wire_rules(MainWindow& window, HistoryRecorder& recorder)
{
    auto* page = new RulesPage(recorder);
    window.add_section("超级按钮_发券规则", QStringLiteral("发券规则"), page);
    return *page;
}

void wire_shop_list(MainWindow& window, ShopRoster& shops, RulesPage& rules, HistoryPage& history)
{
    window.shop_column()->layout()->addWidget(new ShopListView(shops));
    // The references reach the objects themselves, not this function's parameters, so the copies
    // Qt keeps stay valid after the return.
    const auto show_rules = [&shops, &rules] {
        HeldShop& shown = shops.shop(shops.selected());
        // The account is passed as a function, so the page can ask again and get the text for the
        // session as it is then.
        rules.show_shop(shown.run().scope(),
                        [&session = shown.session()] { return shop_account_text(session); });
    };
    QObject::connect(&shops, &ShopRoster::selected_changed, &rules, show_rules);
    // The signal tells only of later selections, so the shop already selected is shown here.
    show_rules();

    const auto offer_accounts = [&shops, &history] {
        QStringList accounts;
        // The list is rebuilt whole each time, so a shop that logged out drops off: of three shops
        // with the second logged out, two accounts are offered.
        for (int i = 0; i < shops.count(); ++i)
            if (shops.shop(i).session().logged_in)
                accounts << shop_account_text(shops.shop(i).session());
        history.set_shop_accounts(accounts);
    };
    QObject::connect(&shops, &ShopRoster::shops_changed, &history, offer_accounts);
    QObject::connect(&shops, &ShopRoster::shop_changed, &history, offer_accounts);
    offer_accounts();
}

void wire_login_session(ShopRun& run, LoginSession& login_session, RunLog& log)
{
    QObject::connect(&login_session.keeper(), &SessionKeeper::session_captured, &run,
                     [&run, &log] { complete_login(run, log); });
    // The cycle is handed the keeper's address, so the run must be stopped before the login
    // session goes, as HeldShop's destructor does.
    run.cycle().set_session_renewal(&login_session.keeper());
}

void wire_login_notices(RunOutsideWindow& outside_window, SessionKeeper& keeper, const ShopRun& run)
{
    QObject::connect(&keeper, &SessionKeeper::session_lost, &outside_window,
                     [&outside_window, &run] { outside_window.login_lost(run); });
    QObject::connect(&keeper, &SessionKeeper::session_captured, &outside_window,
                     &RunOutsideWindow::show_run);
    QObject::connect(&keeper, &SessionKeeper::login_back, &outside_window,
                     [&outside_window, &run] { outside_window.login_back(run); });
}

void wire_program_ending(ProgramEnding& ending, MainWindow& window)
{
    // Both signals may arrive in one ending. request() allows for that: a repeat during the wait
    // for a send skips the wait, and one during the history write does nothing.
    QObject::connect(&window, &MainWindow::exit_requested, &ending, &ProgramEnding::request);
    // The desktop saves its session before it ends it: the moment to write what is held.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(application, &QGuiApplication::commitDataRequest, &ending,
                         &ProgramEnding::request);
}
