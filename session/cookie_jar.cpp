/*
 * Keeps cookies in a flat list and picks from it those that a request would carry. Storing and
 * removing share one lookup by name, domain and path, so the list holds one entry for each such
 * key. Building the text splits the URL once, filters the entries against its parts, then sorts
 * pointers to those left. Expired cookies are skipped there but stay in the list.
 */
#include "session/cookie_jar.h"

#include <algorithm>
#include <cctype>

namespace {

struct RequestTarget
{
    bool secure = false;
    std::string host;
    std::string path = "/";
};

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

RequestTarget target_of(const std::string& url)
{
    RequestTarget target;
    std::string rest = url;
    const auto scheme_end = rest.find("://");
    if (scheme_end != std::string::npos) {
        target.secure = lower_case(rest.substr(0, scheme_end)) == "https";
        rest.erase(0, scheme_end + 3);
    }
    const auto host_end = rest.find_first_of(":/?#");
    target.host = lower_case(rest.substr(0, host_end));
    if (host_end != std::string::npos && rest[host_end] != '?' && rest[host_end] != '#') {
        const auto path_start = rest.find('/', host_end);
        if (path_start != std::string::npos) {
            const auto path_end = rest.find_first_of("?#", path_start);
            target.path = rest.substr(path_start, path_end - path_start);
        }
    }
    return target;
}

bool is_ip_address(const std::string& host)
{
    return host.find_first_not_of("0123456789.") == std::string::npos ||
           host.find(':') != host.npos;
}

// Expects `host` in lower case, as target_of gives it; the cookie's domain is lowered here.
bool domain_matches(const std::string& cookie_domain, const std::string& host)
{
    const std::string domain = lower_case(cookie_domain);
    if (domain.empty() || domain.front() != '.')
        return host == domain;
    // A domain cookie reaches the domain itself and its subdomains, never a bare address.
    const std::string bare = domain.substr(1);
    if (host == bare)
        return true;
    // The domain keeps its leading dot here, so ".shop.example" matches "a.shop.example" but not
    // "myshop.example". The size test comes first, as the subtraction would wrap around for a
    // shorter host.
    return !is_ip_address(host) && host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0;
}

// "/a" covers "/a" and "/a/b" but not "/ab". The cookie's path must not be empty, because back()
// is read; cookie_text sorts such cookies out first.
bool path_matches(const std::string& cookie_path, const std::string& request_path)
{
    if (request_path.compare(0, cookie_path.size(), cookie_path) != 0)
        return false;
    return request_path.size() == cookie_path.size() || cookie_path.back() == '/' ||
           request_path[cookie_path.size()] == '/';
}

} // namespace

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
    const RequestTarget target = target_of(url);
    std::vector<const Entry*> sent;
    for (const Entry& entry : m_cookies) {
        const StoredCookie& cookie = entry.cookie;
        // A cookie that expires exactly at `now` is already left out.
        if ((cookie.expires && *cookie.expires <= now) || (cookie.secure && !target.secure) ||
            (cookie.http_only && !with_http_only) || cookie.path.empty() ||
            !domain_matches(cookie.domain, target.host) || !path_matches(cookie.path, target.path))
            continue;
        sent.push_back(&entry);
    }
    // Order numbers are unique, so no two entries tie and the result is the same each time.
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
