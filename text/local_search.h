#pragma once

#include <cstddef>
#include <string_view>

// Searches over local (GBK) texts that step over double-byte characters, so that a trail byte
// that happens to equal an ASCII byte ("[" in 嘯, "]" in 塢) is never taken for one. Every search
// over a reply goes through these. Offsets count bytes from 0; npos means not found.

// The first character boundary at or after byte `at` (the text's size when there is none).
std::size_t char_boundary_from(std::string_view text, std::size_t at);

// The offset of the first `needle` that starts at a character boundary at or after `from`, which
// must itself be a boundary; case is ignored for ASCII letters of single-byte characters only
// when asked. The empty needle is found at `from` of a text longer than `from`.
std::size_t find_local(std::string_view text, std::string_view needle, std::size_t from = 0,
                       bool ignore_case = false);

// The offset of the last `needle` that starts at a character boundary.
std::size_t rfind_local(std::string_view text, std::string_view needle);

// Whether `needle` occurs in `text` at a character boundary.
inline bool contains_local(std::string_view text, std::string_view needle)
{
    return find_local(text, needle) != std::string_view::npos;
}
