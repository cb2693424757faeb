#pragma once

#include <QString>
#include <functional>

class LoginBrowserWindow;

// Sets the browser up as the program's main() does, on the display when there is one (xvfb-run
// -a); before the QApplication is made.
void start_browser_as_program_does();

// Handles events until `condition` holds; false when it did not within `timeout_ms`.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 30000);

// Once the login page of `login_window` has loaded, fills its form with `account` (a simulator
// account, "shop:sub-account") and submits it, as a seller would; false when the page did not load.
bool submit_browser_login(LoginBrowserWindow& login_window, const QString& account);
