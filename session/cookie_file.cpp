#include "session/cookie_file.h"

#include "session/private_file.h"
#include "text/url_coding.h"

#include <array>
#include <cctype>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

// One cookie a line after a versioned first line, its fields separated by tabs:
//     name  value  domain  path  flags  expiry
// Every text field is percent-encoded, leaving only letters, digits, "-", "." and "%XX", so no
// byte of a value can end a line or a field, and a damaged line is told apart and costs only its
// own cookie. Flags: "s" secure, "h" HttpOnly. The expiry is seconds since 1970 or "-" for none.

namespace {

using namespace std::chrono;

constexpr std::string_view kHeader = "qinghe cookies 1";
constexpr std::size_t kFieldCount = 6;
// Far beyond any shop's cookies; a larger file is not the program's.
constexpr std::uintmax_t kLargestFile = 4 * 1024 * 1024;

std::string encoded(const std::string& text)
{
    return url_encode(text, true);
}

bool is_hex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A field as encoded() writes it, or nothing for one that it cannot have written.
std::optional<std::string> decoded(std::string_view field)
{
    for (std::size_t at = 0; at < field.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(field[at]);
        if (c == '%') {
            if (at + 2 >= field.size() || !is_hex(field[at + 1]) || !is_hex(field[at + 2]))
                return std::nullopt;
            at += 2;
        } else if (!std::isalnum(c) && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    return url_decode(std::string(field));
}

std::string cookie_line(const StoredCookie& cookie)
{
    std::string flags;
    if (cookie.secure)
        flags += 's';
    if (cookie.http_only)
        flags += 'h';
    const std::string expiry =
        cookie.expires ? std::to_string(floor<seconds>(*cookie.expires).time_since_epoch().count())
                       : std::string("-");
    return encoded(cookie.name) + '\t' + encoded(cookie.value) + '\t' + encoded(cookie.domain) +
           '\t' + encoded(cookie.path) + '\t' + flags + '\t' + expiry + '\n';
}

std::vector<std::string_view> fields_of(std::string_view line)
{
    std::vector<std::string_view> fields;
    while (true) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

std::optional<StoredCookie> cookie_of(std::string_view line)
{
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() != kFieldCount)
        return std::nullopt;
    std::array<std::string, 4> texts;
    for (std::size_t field = 0; field < texts.size(); ++field) {
        auto text = decoded(fields[field]);
        if (!text)
            return std::nullopt;
        texts[field] = std::move(*text);
    }
    StoredCookie cookie;
    cookie.name = std::move(texts[0]);
    cookie.value = std::move(texts[1]);
    cookie.domain = std::move(texts[2]);
    cookie.path = std::move(texts[3]);
    if (cookie.name.empty() || cookie.domain.empty() || cookie.path.empty() ||
        cookie.path.front() != '/')
        return std::nullopt;
    const std::string_view flags = fields[4];
    cookie.secure = flags.find('s') != std::string_view::npos;
    cookie.http_only = flags.find('h') != std::string_view::npos;
    if (flags.find_first_not_of("sh") != std::string_view::npos)
        return std::nullopt;
    const std::string_view expiry = fields[5];
    if (expiry != "-") {
        long long since_1970 = 0;
        const auto [end, error] =
            std::from_chars(expiry.data(), expiry.data() + expiry.size(), since_1970);
        // Within the clock's years: the program never writes more than 400 days ahead.
        if (error != std::errc() || end != expiry.data() + expiry.size() || since_1970 < 0 ||
            since_1970 > 8'000'000'000LL)
            return std::nullopt;
        cookie.expires = system_clock::time_point(seconds(since_1970));
    }
    return cookie;
}

std::optional<std::string> file_text(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kLargestFile)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

bool save_cookie_file(const std::filesystem::path& path, const std::vector<StoredCookie>& cookies)
{
    if (!make_private_folder(path.parent_path()))
        return false;
    std::string text = std::string(kHeader) + '\n';
    for (const StoredCookie& cookie : cookies)
        text += cookie_line(cookie);
    return replace_file_durably(path, text);
}

std::vector<StoredCookie> load_cookie_file(const std::filesystem::path& path,
                                           system_clock::time_point now)
{
    const auto text = file_text(path);
    if (!text)
        return {};
    std::string_view rest(*text);
    const auto header_end = rest.find('\n');
    if (header_end == std::string_view::npos || rest.substr(0, header_end) != kHeader)
        return {};
    rest.remove_prefix(header_end + 1);
    std::vector<StoredCookie> cookies;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // A last line without its line break was cut short.
        if (end == std::string_view::npos)
            break;
        auto cookie = cookie_of(rest.substr(0, end));
        rest.remove_prefix(end + 1);
        if (cookie && cookie->expires && *cookie->expires > now)
            cookies.push_back(std::move(*cookie));
    }
    return cookies;
}
