/*
 * Keeps the issued tokens and long-lived logins in maps from random text to account, with the
 * refused tokens in a set beside them. A token is live while it is in m_tokens and not in
 * m_refused, and each refused token is also in m_tokens; the methods that remove tokens keep that
 * rule. Filters run with m_lock held, so a filter must not call back into the same object.
 */
#include "simulator/sim_sessions.h"

#include <cstdio>
#include <random>

namespace {

std::string random_text()
{
    // Each thread has a generator of its own, so no lock is needed to draw from it.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // Two 64-bit numbers of 16 hex digits each make 32 characters, which fit with the closing
    // zero.
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(generator()),
                  static_cast<unsigned long long>(generator()));
    return text;
}

// Takes no lock itself: the caller must hold the one that guards `values`.
std::string value_in(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

} // namespace

bool sim_every_account(const std::string&)
{
    return true;
}

std::string SimSessions::issue_token(const std::string& account)
{
    std::string token = random_text();
    std::lock_guard guard(m_lock);
    m_tokens[token] = account;
    // try_emplace leaves an existing entry alone, so later logins do not move the account's first
    // time.
    m_first_logins.try_emplace(account, std::chrono::steady_clock::now());
    return token;
}

std::string SimSessions::issue_long_login(const std::string& account)
{
    std::string long_login = random_text();
    std::lock_guard guard(m_lock);
    m_long_logins[long_login] = account;
    return long_login;
}

void SimSessions::revoke_token(const std::string& token)
{
    std::lock_guard guard(m_lock);
    m_tokens.erase(token);
    // Leaving the token here would break accept(), which looks up the account of each refused
    // token.
    m_refused.erase(token);
}

void SimSessions::revoke_long_login(const std::string& long_login)
{
    std::lock_guard guard(m_lock);
    m_long_logins.erase(long_login);
}

SimTokenState SimSessions::token_state(const std::string& token) const
{
    std::lock_guard guard(m_lock);
    if (m_tokens.count(token) == 0)
        return SimTokenState::unknown;
    return m_refused.count(token) != 0 ? SimTokenState::refused : SimTokenState::live;
}

bool SimSessions::token_valid(const std::string& token) const
{
    return token_state(token) == SimTokenState::live;
}

std::string SimSessions::account_of(const std::string& token) const
{
    std::lock_guard guard(m_lock);
    return value_in(m_tokens, token);
}

std::string SimSessions::account_of_long_login(const std::string& long_login) const
{
    std::lock_guard guard(m_lock);
    return value_in(m_long_logins, long_login);
}

std::optional<std::chrono::steady_clock::time_point>
SimSessions::first_login(const SimAccountFilter& which) const
{
    std::lock_guard guard(m_lock);
    std::optional<std::chrono::steady_clock::time_point> first;
    // The map is sorted by account and not by time, so the earliest login is found by comparing
    // all that pass.
    for (const auto& [account, login] : m_first_logins) {
        if (which(account) && (!first || login < *first))
            first = login;
    }
    return first;
}

void SimSessions::end(const SimAccountFilter& which, bool long_logins_too)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_tokens, [&](const auto& entry) {
        if (!which(entry.second))
            return false;
        // Has to happen while the token is still known, as the entry is gone once this returns
        // true.
        m_refused.erase(entry.first);
        return true;
    });
    if (long_logins_too)
        std::erase_if(m_long_logins, [&](const auto& entry) { return which(entry.second); });
}

// Marks only the tokens that exist now, which is why a token issued afterwards is live.
void SimSessions::refuse(const SimAccountFilter& which)
{
    std::lock_guard guard(m_lock);
    for (const auto& [token, account] : m_tokens) {
        if (which(account))
            m_refused.insert(token);
    }
}

void SimSessions::accept(const SimAccountFilter& which)
{
    std::lock_guard guard(m_lock);
    // at() would throw for a token missing from m_tokens; the rule that refused tokens are still
    // issued prevents that.
    std::erase_if(m_refused, [&](const std::string& token) { return which(m_tokens.at(token)); });
}
