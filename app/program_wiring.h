#pragma once

class HistoryRecorder;
class LoginSession;
class MainWindow;

// Connects the main window's controls to the parts of the program that handle them: the coupon
// buttons and the run controls. Start-up calls it, and so do tests that drive the whole program.
void wire_main_window(MainWindow& window);

// Records every row of the send cycle with `recorder`, counts the day's sends for the daily budget
// with it, and adds the 发券记录 section that shows them. The recorder must outlive the window.
void wire_history(MainWindow& window, HistoryRecorder& recorder);

// Adds the 发券规则 section, whose count of today's sends follows `recorder`. The recorder must
// outlive the window.
void wire_rules(MainWindow& window, HistoryRecorder& recorder);

// Completes each login that the session captures on the main window: the coupon list and the
// countdown.
void wire_login_session(MainWindow& window, LoginSession& login_session);

// Registers how the Qt-free layers reach the window thread: process_events handles the window's
// waiting events, and blocking work (a network call) runs on its own thread meanwhile.
void install_window_event_handlers();
