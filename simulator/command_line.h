#pragma once

#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>

// The value of a numeric command-line option: a whole number of zero or more, digits only.
inline std::optional<int> whole_number_option(const char* text)
{
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end || value < 0)
        return std::nullopt;
    return value;
}
