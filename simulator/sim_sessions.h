#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

// How the marketplace stands to a session token ("_tb_token_").
enum class SimTokenState
{
    unknown, // never issued, ended or logged out
    live,
    refused, // still issued, but the service no longer accepts it
};

// The simulated marketplace's logins: the session token of each, and the long-lived login cookie
// a browser keeps, from which the seller page issues a fresh token once the session has ended.
// Every member is safe to call from the server's threads at once.
class SimSessions final
{
  public:
    // Tokens and long-lived logins are random texts that name `account` ("shop:sub-account").
    std::string issue_token(const std::string& account);
    std::string issue_long_login(const std::string& account);
    void revoke_token(const std::string& token);
    void revoke_long_login(const std::string& long_login);

    SimTokenState token_state(const std::string& token) const;
    bool token_valid(const std::string& token) const;
    // The account of a live or refused token, or of a long-lived login; empty for any other.
    std::string account_of(const std::string& token) const;
    std::string account_of_long_login(const std::string& long_login) const;

    // When the first token was issued, on the steady clock; nothing before.
    std::optional<std::chrono::steady_clock::time_point> first_login() const;

    // Ends every session; with `long_logins_too`, also every long-lived login, so that no browser
    // gets a fresh token without a new login.
    void end_all(bool long_logins_too);
    // Every token issued so far is refused from now on; later logins are accepted.
    void refuse_all();
    // Refused tokens are live again.
    void accept_all();

  private:
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_tokens;
    std::map<std::string, std::string> m_long_logins;
    std::set<std::string> m_refused;
    std::optional<std::chrono::steady_clock::time_point> m_first_login;
};
