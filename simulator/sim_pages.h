#pragma once

#include <string>

// The HTML pages of the simulated marketplace (UTF-8).

// The content type they are served with.
inline constexpr const char* kHtml = "text/html;charset=UTF-8";

// The seller-admin page, about 1300 x 600 px. Without a login it holds the login form at page
// coordinates x >= 720, y >= 150, where the login window's cut-out shows it; with one it greets
// the account. `notice` is shown above the form (a failed login).
// With `renewal_path`, the page's script asks for that address once it has loaded, as a page that
// renews its session by itself does.
std::string seller_admin_page(const std::string& account, const std::string& notice = {},
                              const std::string& renewal_path = {});

// Where the seller page's script renews a session.
inline constexpr const char* kSimSessionRenewalPath = "/session_renewal.htm";

// The middle of the login form's fields and of its button on the page, where a seller (or a test
// standing in for one) clicks: the form lies at 720,150 with a border of 1, and each field 280
// wide from 20 inside it.
struct SimPagePoint
{
    int x;
    int y;
};
inline constexpr SimPagePoint kSimAccountField{721 + 20 + 140, 151 + 44 + 13};
inline constexpr SimPagePoint kSimPasswordField{721 + 20 + 140, 151 + 100 + 13};
inline constexpr SimPagePoint kSimLoginButton{721 + 20 + 140, 151 + 150 + 17};

// The page the service answers with when a call lacks a valid session.
std::string session_error_page();

// The page of a broken service.
std::string server_error_page();
