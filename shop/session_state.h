#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

// The shop session as captured from the login browser: the cookie text every service call
// sends, the session token and the login flag.
class SessionState final
{
  public:
    // Readers on any thread take their own copy; copying and replacing exclude each other.
    std::string cookie_header() const;
    void set_cookie_header(std::string text);

  private:
    std::string m_cookie_header;
    mutable std::mutex m_cookie_lock;

  public:
    std::string session_token; // window thread only
    // The account of the captured login, as the status line shows it; none before a login and
    // after its end. Window thread only.
    std::optional<std::string> account;
    std::atomic<int> logged_in{0};
    // The token of a login the marketplace no longer accepts, kept from its loss until a new login
    // is captured or the service accepts the session again: the one record of a lost login, which
    // the keeper writes and the notices and the tray read. Window thread only.
    std::optional<std::string> lost_token;
    bool login_lost() const { return lost_token.has_value(); }
};
