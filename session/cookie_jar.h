#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One cookie as the browser holds it. A domain with a leading "." is a domain cookie, sent to
// that domain and its subdomains; without one the cookie is sent to that host only. This is how
// the browser's DevTools protocol writes the domain too, and its expiry in seconds since 1970
// (none for a cookie it marks as a session cookie).
struct StoredCookie
{
    std::string name;
    std::string value;
    std::string domain;
    std::string path = "/";
    bool secure = false;
    bool http_only = false;
    std::optional<std::chrono::system_clock::time_point> expires; // none: a session cookie

    bool operator==(const StoredCookie&) const = default;
};

// The program's copy of the login browser's cookies, kept in step with the browser's store, and
// the cookie text that a request would carry, matched by domain and path as a browser does.
class CookieJar final
{
  public:
    // A cookie of the same name, domain and path is replaced.
    void store(StoredCookie cookie);
    void remove(const StoredCookie& cookie);
    // Everything the jar holds, in the order the cookies were first stored.
    std::vector<StoredCookie> cookies() const;
    // The jar then holds `cookies` alone, in their order (a later one replaces an earlier one of
    // the same name, domain and path): what a browser's store held when it was read.
    void replace_all(std::vector<StoredCookie> cookies);
    // Drops the cookies whose expiry is at or before `now`.
    void purge_expired(std::chrono::system_clock::time_point now);
    std::size_t size() const { return m_cookies.size(); }

    // "name=value; ..." for a request to `url` at `now`: longer paths first, then the order the
    // cookies were stored in. Secure cookies only over https; HttpOnly ones only when asked for.
    std::string cookie_text(const std::string& url, bool with_http_only,
                            std::chrono::system_clock::time_point now) const;

  private:
    struct Entry
    {
        StoredCookie cookie;
        std::uint64_t order = 0;
    };
    std::vector<Entry>::iterator find(const StoredCookie& cookie);

    std::vector<Entry> m_cookies;
    std::uint64_t m_next_order = 0;
};
