#include "session/set_cookie.h"

#include "session/cookie_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

using namespace std::chrono;

// Browsers keep no cookie for longer than this, whatever the server asks.
constexpr auto kLongestLife = days(400);

bool is_date_delimiter(unsigned char c)
{
    return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
           (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of `least` to `most` digits at `at`, moving past it.
std::optional<int> digits_at(std::string_view token, std::size_t& at, std::size_t least,
                             std::size_t most)
{
    std::size_t end = at;
    while (end < token.size() && is_digit(token[end]))
        ++end;
    if (end - at < least || end - at > most)
        return std::nullopt;
    int value = 0;
    for (; at < end; ++at)
        value = value * 10 + (token[at] - '0');
    return value;
}

// A number of `least` to `most` digits that may be followed by anything but another digit.
std::optional<int> leading_number(std::string_view token, std::size_t least, std::size_t most)
{
    std::size_t at = 0;
    return digits_at(token, at, least, most);
}

struct TimeOfDay
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

std::optional<TimeOfDay> time_of_day(std::string_view token)
{
    std::size_t at = 0;
    std::array<int, 3> parts{};
    for (std::size_t part = 0; part < parts.size(); ++part) {
        if (part > 0 && (at >= token.size() || token[at++] != ':'))
            return std::nullopt;
        const auto value = digits_at(token, at, 1, 2);
        if (!value)
            return std::nullopt;
        parts[part] = *value;
    }
    return TimeOfDay{parts[0], parts[1], parts[2]};
}

std::optional<unsigned> month_of(std::string_view token)
{
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (token.size() < 3)
        return std::nullopt;
    const std::string start = lower_case(std::string(token.substr(0, 3)));
    const auto found = std::find(kMonths.begin(), kMonths.end(), start);
    if (found == kMonths.end())
        return std::nullopt;
    return static_cast<unsigned>(found - kMonths.begin()) + 1;
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// A control character would end a header line or a field of the program's cookie file; browsers
// refuse such a cookie whole.
bool has_control_character(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; });
}

// "Max-Age": a whole number of seconds, perhaps negative; anything else leaves it unset.
std::optional<seconds> max_age_of(const std::string& value)
{
    const bool negative = !value.empty() && value.front() == '-';
    const std::string number = negative ? value.substr(1) : value;
    if (number.empty() || !std::all_of(number.begin(), number.end(), is_digit))
        return std::nullopt;
    if (negative)
        return seconds(0);
    // Beyond a dozen digits it is longer than any cookie is kept anyway.
    if (number.size() > 12)
        return duration_cast<seconds>(kLongestLife);
    return seconds(std::stoll(number));
}

// The path of a cookie without its own: the reply's path up to its last "/".
std::string default_path(const std::string& reply_path)
{
    if (reply_path.empty() || reply_path.front() != '/')
        return "/";
    const auto last = reply_path.rfind('/');
    return last == 0 ? "/" : reply_path.substr(0, last);
}

// The attributes of one Set-Cookie header that decide where and how long the cookie lives.
struct CookieAttributes
{
    std::optional<std::string> domain; // lower case, without a leading "."
    std::optional<std::string> path;
    std::optional<seconds> max_age;
    std::optional<sys_seconds> expires;
    bool secure = false;
    bool http_only = false;
};

CookieAttributes attributes_of(std::string_view text)
{
    CookieAttributes attributes;
    while (!text.empty()) {
        const auto end = std::min(text.find(';'), text.size());
        const std::string_view attribute = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const auto equals = attribute.find('=');
        const std::string key = lower_case(trimmed(attribute.substr(0, equals)));
        const std::string value = equals == std::string_view::npos
                                      ? std::string()
                                      : trimmed(attribute.substr(equals + 1));
        if (key == "expires") {
            if (const auto date = parse_cookie_date(value))
                attributes.expires = date;
        } else if (key == "max-age") {
            if (const auto age = max_age_of(value))
                attributes.max_age = age;
        } else if (key == "domain") {
            std::string domain = lower_case(value);
            if (!domain.empty() && domain.front() == '.')
                domain.erase(0, 1);
            attributes.domain =
                domain.empty() ? std::nullopt : std::optional<std::string>(std::move(domain));
        } else if (key == "path") {
            attributes.path = !value.empty() && value.front() == '/'
                                  ? std::optional<std::string>(value)
                                  : std::nullopt;
        } else if (key == "secure") {
            attributes.secure = true;
        } else if (key == "httponly") {
            attributes.http_only = true;
        }
    }
    return attributes;
}

// The stored domain of the cookie: the host alone, or "." and a domain that holds the host;
// nothing when the host may not set a cookie for that domain. A domain without a dot is taken
// for a public one (a top-level domain), where no host may set cookies for others.
std::optional<std::string> cookie_domain_for(const std::optional<std::string>& domain,
                                             const std::string& host)
{
    if (host.empty())
        return std::nullopt;
    if (!domain)
        return host;
    if (*domain == host && (is_ip_address(host) || host.find('.') == std::string::npos))
        return host;
    if (is_ip_address(host) || domain->find('.') == std::string::npos ||
        !domain_matches("." + *domain, host))
        return std::nullopt;
    return "." + *domain;
}

} // namespace

std::optional<sys_seconds> parse_cookie_date(const std::string& text)
{
    std::optional<TimeOfDay> time;
    std::optional<int> day;
    std::optional<unsigned> month;
    std::optional<int> year;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_date_delimiter(static_cast<unsigned char>(text[at])))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !is_date_delimiter(static_cast<unsigned char>(text[at])))
            ++at;
        const std::string_view token(text.data() + start, at - start);
        if (token.empty())
            continue;
        if (!time && (time = time_of_day(token)))
            continue;
        if (!day && (day = leading_number(token, 1, 2)))
            continue;
        if (!month && (month = month_of(token)))
            continue;
        if (!year)
            year = leading_number(token, 2, 4);
    }
    if (!time || !day || !month || !year)
        return std::nullopt;
    if (*year >= 70 && *year <= 99)
        *year += 1900;
    else if (*year >= 0 && *year <= 69)
        *year += 2000;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(*month),
                              std::chrono::day(static_cast<unsigned>(*day))};
    if (*year < 1601 || !date.ok() || time->hours > 23 || time->minutes > 59 || time->seconds > 59)
        return std::nullopt;
    return sys_days(date) + hours(time->hours) + minutes(time->minutes) + seconds(time->seconds);
}

SetCookieOutcome apply_set_cookie(CookieJar& jar, const std::string& header_value,
                                  const std::string& reply_url, system_clock::time_point now)
{
    const std::string_view header(header_value);
    const auto pair_end = std::min(header.find(';'), header.size());
    const std::string_view pair = header.substr(0, pair_end);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos)
        return SetCookieOutcome::ignored;
    StoredCookie cookie;
    cookie.name = trimmed(pair.substr(0, equals));
    cookie.value = trimmed(pair.substr(equals + 1));
    if (cookie.name.empty() || has_control_character(cookie.name) ||
        has_control_character(cookie.value))
        return SetCookieOutcome::ignored;

    const CookieAttributes attributes = attributes_of(header.substr(pair_end));
    const CookieAddress reply = cookie_address_of(reply_url);
    const auto domain = cookie_domain_for(attributes.domain, reply.host);
    if (!domain)
        return SetCookieOutcome::ignored;
    cookie.domain = *domain;
    cookie.path = attributes.path ? *attributes.path : default_path(reply.path);
    cookie.secure = attributes.secure;
    cookie.http_only = attributes.http_only;

    const sys_seconds current = floor<seconds>(now);
    const sys_seconds latest = current + kLongestLife;
    std::optional<sys_seconds> expiry;
    if (attributes.max_age)
        expiry = current + *attributes.max_age;
    else if (attributes.expires)
        expiry = attributes.expires;
    if (expiry && *expiry <= current) {
        jar.remove(cookie);
        return SetCookieOutcome::removed;
    }
    if (expiry)
        cookie.expires = time_point_cast<system_clock::duration>(std::min(*expiry, latest));
    jar.store(std::move(cookie));
    return SetCookieOutcome::stored;
}
