/*
 * Cuts pieces out of local (GBK) texts by the markers around them. Positions count bytes from 1,
 * with 0 for not found, so the extractors subtract 1 before slicing. Both locate markers through
 * find_text, which leaves stepping over double-byte characters to find_local; of the two, only
 * text_between first turns quote placeholders into real quotes.
 */
#include "text/text_extract.h"

#include "text/code_page.h"
#include "text/code_units.h"
#include "text/local_search.h"

#include <string_view>

const std::string& quote_marker()
{
    static const std::string marker = utf8_to_local("#引号");
    return marker;
}

std::string replace_quote_marker(const std::string& text)
{
    const std::string& marker = quote_marker();
    const std::string_view source = until_nul(text);
    std::string result;
    result.reserve(source.size());
    size_t copied = 0;
    for (size_t at = find_local(source, marker); at != std::string_view::npos;
         at = find_local(source, marker, copied)) {
        result.append(source.substr(copied, at - copied));
        result.push_back('"');
        // Resuming right after the marker keeps the offset on a character boundary, which
        // find_local requires.
        copied = at + marker.size();
    }
    result.append(source.substr(copied));
    return result;
}

int find_text(const std::string& haystack, const std::string& needle, int start, bool ignore_case)
{
    const std::string_view text = until_nul(haystack);
    const std::string_view wanted = until_nul(needle);
    const size_t from = start < 1 ? 0 : static_cast<size_t>(start) - 1;
    // An empty haystack or a start past its end finds nothing, even for an empty needle.
    if (from >= text.size())
        return 0;
    // `from` inside a double-byte character moves on to the next character instead of
    // splitting it.
    const size_t found = find_local(text, wanted, char_boundary_from(text, from), ignore_case);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string text_between(const std::string& subject, const std::string& left,
                         const std::string& right, int start, bool ignore_case)
{
    const std::string left_marker = replace_quote_marker(left);
    const std::string right_marker = replace_quote_marker(right);
    const int left_at = find_text(subject, left_marker, start < 1 ? 1 : start, ignore_case);
    if (left_at == 0)
        return {};
    // For "a[bc]" between "[" and "]", left_at is 2, content is 2 and right_at is 5, so the two
    // bytes "bc" are returned.
    const size_t content = static_cast<size_t>(left_at - 1) + left_marker.size();
    const int right_at =
        find_text(subject, right_marker, static_cast<int>(content) + 1, ignore_case);
    if (right_at == 0)
        return {};
    return subject.substr(content, static_cast<size_t>(right_at - 1) - content);
}

std::string text_before(const std::string& text, const std::string& separator, int start,
                        bool ignore_case)
{
    const int found = find_text(text, separator, start < 1 ? 1 : start, ignore_case);
    if (found == 0)
        return {};
    // The result begins at the first byte of the text, even when the search began at a later
    // start.
    return text.substr(0, static_cast<size_t>(found - 1));
}
