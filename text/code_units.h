#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Small facts about code units that the text functions share.

// A local text ends at its first NUL byte, as a C string would.
inline std::string_view until_nul(const std::string& text)
{
    return std::string_view(text.c_str());
}

// An ASCII capital as its small letter; any other byte as it is.
inline char fold_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool is_low_surrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Bytes that the code page 936 character starting at `i` takes: two for a lead byte followed by a
// trail byte, otherwise one.
inline std::size_t gbk_char_length(std::string_view text, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (i + 1 >= text.size() || lead < 0x81 || lead > 0xFE)
        return 1;
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}
