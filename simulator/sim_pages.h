#pragma once

#include <string>

// The HTML pages of the simulated marketplace (UTF-8).

// The content type they are served with.
inline constexpr const char* kHtml = "text/html;charset=UTF-8";

// The seller-admin page, about 1300 x 600 px. Without a login it holds the login form at page
// coordinates x >= 720, y >= 150, where the login window's cut-out shows it; with one it greets
// the account. `notice` is shown above the form (a failed login).
std::string seller_admin_page(const std::string& account, const std::string& notice = {});

// The page the service answers with when a call lacks a valid session.
std::string session_error_page();

// The page of a broken service.
std::string server_error_page();
