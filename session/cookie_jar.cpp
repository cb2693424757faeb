#include "session/cookie_jar.h"

#include "session/cookie_address.h"

#include <algorithm>

void CookieJar::store(StoredCookie cookie)
{
    const auto existing = find(cookie);
    // A replaced cookie keeps its order number, so a new value does not move it behind cookies of
    // equal path length.
    if (existing != m_cookies.end())
        existing->cookie = std::move(cookie);
    else
        m_cookies.push_back({std::move(cookie), m_next_order++});
}

// Value, expiry and flags play no part in the match; an unknown cookie is ignored.
void CookieJar::remove(const StoredCookie& cookie)
{
    const auto existing = find(cookie);
    if (existing != m_cookies.end())
        m_cookies.erase(existing);
}

std::vector<StoredCookie> CookieJar::cookies() const
{
    std::vector<StoredCookie> held;
    held.reserve(m_cookies.size());
    for (const Entry& entry : m_cookies)
        held.push_back(entry.cookie);
    return held;
}

void CookieJar::replace_all(std::vector<StoredCookie> cookies)
{
    m_cookies.clear();
    for (StoredCookie& cookie : cookies)
        store(std::move(cookie));
}

void CookieJar::purge_expired(std::chrono::system_clock::time_point now)
{
    std::erase_if(m_cookies, [now](const Entry& entry) {
        return entry.cookie.expires && *entry.cookie.expires <= now;
    });
}

std::vector<CookieJar::Entry>::iterator CookieJar::find(const StoredCookie& cookie)
{
    return std::find_if(m_cookies.begin(), m_cookies.end(), [&cookie](const Entry& entry) {
        return entry.cookie.name == cookie.name &&
               lower_case(entry.cookie.domain) == lower_case(cookie.domain) &&
               entry.cookie.path == cookie.path;
    });
}

std::string CookieJar::cookie_text(const std::string& url, bool with_http_only,
                                   std::chrono::system_clock::time_point now) const
{
    const CookieAddress target = cookie_address_of(url);
    std::vector<const Entry*> sent;
    for (const Entry& entry : m_cookies) {
        const StoredCookie& cookie = entry.cookie;
        if ((cookie.expires && *cookie.expires <= now) || (cookie.secure && !target.secure) ||
            (cookie.http_only && !with_http_only) || cookie.path.empty() ||
            !domain_matches(cookie.domain, target.host) || !path_matches(cookie.path, target.path))
            continue;
        sent.push_back(&entry);
    }
    std::sort(sent.begin(), sent.end(), [](const Entry* a, const Entry* b) {
        if (a->cookie.path.size() != b->cookie.path.size())
            return a->cookie.path.size() > b->cookie.path.size();
        return a->order < b->order;
    });
    std::string text;
    for (const Entry* entry : sent) {
        if (!text.empty())
            text += "; ";
        // A cookie without a name is sent as its bare value.
        if (!entry->cookie.name.empty())
            text += entry->cookie.name + "=";
        text += entry->cookie.value;
    }
    return text;
}
