#include "text/local_search.h"

#include "text/code_units.h"

namespace {

// Whether `needle` stands at byte `at` of `haystack`. Case is folded only for single-byte
// characters: the trail byte of a double-byte character may be an ASCII letter.
bool matches_at(std::string_view haystack, std::size_t at, std::string_view needle,
                bool ignore_case)
{
    for (std::size_t j = 0; j < needle.size();) {
        const std::size_t length = gbk_char_length(needle, j);
        if (length == 1) {
            const char a = haystack[at + j];
            const char b = needle[j];
            if (a != b && !(ignore_case && fold_ascii(a) == fold_ascii(b)))
                return false;
        } else if (haystack.compare(at + j, 2, needle.substr(j, 2)) != 0) {
            return false;
        }
        j += length;
    }
    return true;
}

} // namespace

std::size_t char_boundary_from(std::string_view text, std::size_t at)
{
    // Walked from the first byte: only there is it certain which byte is a lead byte.
    std::size_t boundary = 0;
    while (boundary < at && boundary < text.size())
        boundary += gbk_char_length(text, boundary);
    return boundary;
}

std::size_t find_local(std::string_view text, std::string_view needle, std::size_t from,
                       bool ignore_case)
{
    if (needle.empty())
        return from < text.size() ? from : std::string_view::npos;
    for (std::size_t at = from; at + needle.size() <= text.size();
         at += gbk_char_length(text, at)) {
        if (matches_at(text, at, needle, ignore_case))
            return at;
    }
    return std::string_view::npos;
}

std::size_t rfind_local(std::string_view text, std::string_view needle)
{
    std::size_t last = std::string_view::npos;
    for (std::size_t at = find_local(text, needle); at != std::string_view::npos;
         at = find_local(text, needle, at + gbk_char_length(text, at)))
        last = at;
    return last;
}
