#pragma once

#include <QString>

class LoginBrowserWindow;

// Whether the login window shows the seller page, loaded and drawn: a seller could log in now.
bool login_page_ready(const LoginBrowserWindow& window);

// Logs in on the login window's page as a seller does, with the mouse and the keys: a click into
// the account field, the account typed through the input method (as Chinese is typed), a click
// into the password field, a password typed on the keyboard, and a click on the login button.
// The page must be ready.
void log_in_by_hand(LoginBrowserWindow& window, const QString& account);
