/*
 * Runs one search with an arbitrary pattern and subject and aborts when what RegexMatcher reports
 * contradicts itself. The counts, texts, positions, the replacement and a copy are all read after
 * that search, and the texts are compared with the subject converted to the local code page. An
 * input that finds nothing must leave no matches, no groups and an empty replacement.
 */
#include "text/code_page.h"
#include "text/regex_matcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

// Input: one byte of options, then the pattern, a NUL, and the subject (which may hold further
// NULs: the matcher's texts end at the first).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned options = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = rest.find('\0');
    const std::string pattern = rest.substr(0, split);
    // Without a NUL the whole rest is the pattern and the subject is empty. The bytes 5, 'a', 0,
    // 'b', 'a' give a case-sensitive global search for "a" in "ba".
    const std::string subject = split == std::string::npos ? std::string() : rest.substr(split + 1);
    const bool case_sensitive = options & 1;
    const bool multiline = options & 2;
    const bool global = options & 4;
    const bool quote_marker = options & 8;

    RegexMatcher matcher;
    const bool found =
        matcher.search(pattern, subject, case_sensitive, multiline, global, quote_marker);
    const int count = matcher.match_count();
    const int groups = matcher.group_count();
    check(count >= 0 && groups >= 0);
    check(matcher.match_text(0).empty() && matcher.match_text(count + 1).empty());
    if (!found) {
        check(count == 0 && groups == 0 && matcher.replace("x").empty());
        return 0;
    }
    check(global || count <= 1);
    check(count > 0 || groups == 0);

    // Every text stands at its position in the local form of the subject.
    const std::string local_subject =
        utf16_to_multibyte(multibyte_to_utf16(subject, kCodePageGbk, true), kCodePageGbk, true);
    int previous_end = 0;
    for (int index = 1; index <= count; ++index) {
        // No match can have this value: if match_text left it unset, the comparison with
        // previous_end, which is at least 0, would abort.
        int position = -2;
        const std::string text = matcher.match_text(index, &position);
        // Matches may touch but not overlap, and an empty one may begin where the last one ended.
        check(position >= previous_end);
        check(local_subject.compare(static_cast<size_t>(position), text.size(), text) == 0);
        previous_end = position + static_cast<int>(text.size());
        for (int group = 1; group <= groups; ++group) {
            const std::string group_text = matcher.group_text(index, group, &position);
            // Handled first, because -1 cast to size_t would make compare throw.
            if (position == -1) {
                check(group_text.empty());
                continue;
            }
            check(local_subject.compare(static_cast<size_t>(position), group_text.size(),
                                        group_text) == 0);
        }
        check(matcher.group_text(index, groups + 1).empty());
    }
    // Putting every match back in its place gives the subject again.
    check(matcher.replace("$&") == local_subject);

    const RegexMatcher copy(matcher);
    check(copy.match_count() == count && copy.pattern_text() == matcher.pattern_text());
    if (count > 0)
        check(copy.match_text(count) == matcher.match_text(count));
    return 0;
}
