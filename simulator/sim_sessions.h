#pragma once

#include <chrono>
#include <functional>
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

// Which logins a session event or a question reaches, by their account ("shop:sub-account").
// SimSessions calls it while holding its own lock.
using SimAccountFilter = std::function<bool(const std::string& account)>;

// The filter that every login passes.
bool sim_every_account(const std::string& account);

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

    // When the first token of an account that `which` passes was issued, on the steady clock;
    // nothing before.
    std::optional<std::chrono::steady_clock::time_point>
    first_login(const SimAccountFilter& which) const;

    // Ends the sessions of the accounts that `which` passes; with `long_logins_too`, also their
    // long-lived logins, so that no browser gets a fresh token for them without a new login.
    void end(const SimAccountFilter& which, bool long_logins_too);
    // Their tokens issued so far are refused from now on; later logins are accepted.
    void refuse(const SimAccountFilter& which);
    // Their refused tokens are live again.
    void accept(const SimAccountFilter& which);

  private:
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_tokens;
    std::map<std::string, std::string> m_long_logins;
    std::set<std::string> m_refused;
    std::map<std::string, std::chrono::steady_clock::time_point> m_first_logins; // by account
};
