#pragma once

class HistoryPage;
class HistoryRecorder;
class LoginSession;
class MainWindow;
class ProgramEnding;
class RulesPage;
class RunLog;
class RunOutsideWindow;
class SessionKeeper;
class ShopClient;
class ShopOnPage;
class ShopRoster;
class ShopRun;

// Shows the one shop of `run` on the main window's operation page and connects the page's
// controls to it and, for the coupon buttons, to `shop`. Tests that drive a whole one-shop program
// call it. The run and the shop client must outlive the window.
ShopOnPage& wire_operation_page(MainWindow& window, ShopRun& run, const ShopClient& shop);

// The run's log entries go to `log`, which must outlive the run.
void wire_run_log(ShopRun& run, RunLog& log);

// Adds the 发券记录 section that shows what `recorder` keeps. The recorder must outlive the window.
HistoryPage& wire_history(MainWindow& window, HistoryRecorder& recorder);

// Adds the 发券规则 section, whose count of today's sends follows `recorder`. The recorder must
// outlive the window.
RulesPage& wire_rules(MainWindow& window, HistoryRecorder& recorder);

// Puts the shop list in the window's shop column; the 发券规则 page follows the shop shown, and the
// 发券记录 page offers each logged-in shop's account in its choice of shop.
void wire_shop_list(MainWindow& window, ShopRoster& shops, RulesPage& rules, HistoryPage& history);

// Completes each login that the session captures: the coupon list and the countdown. A cycle
// whose requests the marketplace refuses turns to the login for a fresh session. The completion
// writes into `log`.
void wire_login_session(ShopRun& run, LoginSession& login_session, RunLog& log);

// Tells the seller outside the window, in the tray and by a desktop notice, of each login of
// `run`'s shop that the keeper loses and of the next one it captures.
void wire_login_notices(RunOutsideWindow& outside_window, SessionKeeper& keeper,
                        const ShopRun& run);

// Ends the program in order when the seller confirms 退出软件 (also from the tray), closes the
// window, or the desktop session ends.
void wire_program_ending(ProgramEnding& ending, MainWindow& window);
