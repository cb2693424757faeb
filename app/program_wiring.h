#pragma once

class HistoryRecorder;
class LoginSession;
class MainWindow;
class ProgramEnding;
class RunControls;
class RunOutsideWindow;
class SessionKeeper;
class SendHistory;
class SessionState;
class ShopClient;

// Connects the main window's controls to the parts of the program that handle them: the coupon
// buttons, and the run controls, whose send cycles use `shop`, its session and `history`.
// Start-up calls it, and so do tests that drive the whole program. The shop client and the
// history must outlive the window, which owns the run controls.
RunControls& wire_main_window(MainWindow& window, const ShopClient& shop, SendHistory& history);

// Adds the 发券记录 section that shows what `recorder` keeps. The recorder must outlive the window.
void wire_history(MainWindow& window, HistoryRecorder& recorder);

// Adds the 发券规则 section, whose count of today's sends follows `recorder`. The recorder must
// outlive the window.
void wire_rules(MainWindow& window, HistoryRecorder& recorder);

// Completes each login that the session captures: the coupon list and the countdown.
void wire_login_session(RunControls& run_controls, LoginSession& login_session);

// Tells the seller outside the window, in the tray and by a desktop notice, of each login the
// keeper loses and of the next one it captures.
void wire_login_notices(RunOutsideWindow& outside_window, SessionKeeper& keeper);

// Ends the program in order when the seller confirms 退出软件 (also from the tray), closes the
// window, or the desktop session ends.
void wire_program_ending(ProgramEnding& ending, MainWindow& window);
