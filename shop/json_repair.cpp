#include "shop/json_repair.h"

#include "text/code_units.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::optional<char16_t> hex_unit(std::string_view text, std::size_t at)
{
    if (at + 4 > text.size())
        return std::nullopt;
    char16_t unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        unit = static_cast<char16_t>(unit * 16 + digit);
    }
    return unit;
}

// The escape at `at` (a backslash inside a string): the bytes it takes when it is kept as it is,
// or 0 when it has to be written otherwise.
std::size_t valid_escape_length(std::string_view text, std::size_t at)
{
    if (at + 1 >= text.size())
        return 0;
    const char kind = text[at + 1];
    if (std::string_view("\"\\/bfnrt").find(kind) != std::string_view::npos)
        return 2;
    if (kind != 'u')
        return 0;
    const auto unit = hex_unit(text, at + 2);
    if (!unit)
        return 0;
    if (is_low_surrogate(*unit))
        return 0;
    if (!is_high_surrogate(*unit))
        return 6;
    const bool paired = at + 7 < text.size() && text[at + 6] == '\\' && text[at + 7] == 'u';
    const auto low = paired ? hex_unit(text, at + 8) : std::nullopt;
    return low && is_low_surrogate(*low) ? 12 : 0;
}

// A byte a string may not hold as it is.
bool needs_care(char c)
{
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

} // namespace

std::string repaired_json(const std::string& body)
{
    std::string_view text = until_nul(body);
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0; // the bytes before this offset are in `out`
    std::size_t at = 0;
    while (at < text.size()) {
        // Outside strings nothing is changed: on to the next string.
        const std::size_t open = text.find('"', at);
        if (open == std::string_view::npos)
            break;
        at = open + 1;
        while (at < text.size() && text[at] != '"') {
            if (!needs_care(text[at])) {
                ++at;
                continue;
            }
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte != '\\') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                out.append(text.substr(copied, at - copied)).append(escaped);
                copied = ++at;
                continue;
            }
            const std::size_t length = valid_escape_length(text, at);
            if (length != 0) {
                at += length;
                continue;
            }
            const bool surrogate = text.substr(at + 1, 1) == "u" && hex_unit(text, at + 2);
            out.append(text.substr(copied, at - copied)).append(surrogate ? "\\uFFFD" : "\\\\");
            at += surrogate ? 6 : 1;
            copied = at;
        }
        ++at;
    }
    out.append(text.substr(std::min(copied, text.size())));
    return out;
}
