#include "session/cookie_address.h"

#include <algorithm>
#include <cctype>

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

CookieAddress cookie_address_of(const std::string& url)
{
    CookieAddress target;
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

bool domain_matches(const std::string& cookie_domain, const std::string& host)
{
    const std::string domain = lower_case(cookie_domain);
    if (domain.empty() || domain.front() != '.')
        return host == domain;
    const std::string bare = domain.substr(1);
    if (host == bare)
        return true;
    return !is_ip_address(host) && host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0;
}

bool path_matches(const std::string& cookie_path, const std::string& request_path)
{
    if (request_path.compare(0, cookie_path.size(), cookie_path) != 0)
        return false;
    return request_path.size() == cookie_path.size() || cookie_path.back() == '/' ||
           request_path[cookie_path.size()] == '/';
}
