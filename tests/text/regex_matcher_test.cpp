/*
 * Holds RegexMatcher to the results of a search, which stay in the object and are read back
 * through match_text, group_text, group_count and replace. Patterns, subjects and results are
 * local (code page 936) bytes. Matches and groups are numbered from 1, and a number out of range
 * gives an empty text. A new search replaces the earlier results, and one that fails leaves none.
 * The pathological cases make sure that a search which would run away ends in such a failure.
 */
#include "text/code_page.h"
#include "text/regex_matcher.h"

#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Local (GBK) form of a UTF-8 source literal.
std::string L(const std::string& utf8)
{
    // Plain ASCII reads the same in both encodings, which is why ASCII literals in the tests go
    // without this call.
    return utf8_to_local(utf8);
}

// The expected texts are those of the whole matches, in order. The four flags have defaults and
// are given by position, so a row that changes a later one must spell out those before it.
struct SearchCase
{
    const char* name;
    std::string pattern;
    std::string subject;
    std::vector<std::string> matches;
    bool case_sensitive = false;
    bool multiline = true;
    bool global = true;
    bool quote_marker = false;
};

TEST(RegexMatcher, FindsTheMatchesOfEachCase)
{
    const std::string object = "{\"id\":123,\"ID\":7}";
    // Empty matches must move the search on: "x*" in "ab" matches at 0, 1 and 2, and "a*" in "baa"
    // gives an empty match at 0, "aa" at 1 and an empty one at the end. Without multiline, "$"
    // does not match before a final line feed, so "\w$" finds nothing in "ab\ncd\n". The empty
    // class and the back reference to an unset group behave as in ECMAScript; other regex dialects
    // treat them differently.
    const SearchCase cases[] = {
        {"quote marker, case ignored",
         L("#引号id#引号:(\\d{0,})"),
         object,
         {"\"id\":123", "\"ID\":7"},
         false,
         true,
         true,
         true},
        {"same pattern without the marker", L("#引号id#引号:(\\d{0,})"), object, {}},
        {"case sensitive", "\"id\":\\d+", object, {"\"id\":123"}, true},
        {"empty subject", "\\{(.*?)\\}", "", {}},
        {"dot stops at a line feed", "\\{(.*?)\\}", "{a\nb}", {}},
        {"dot takes a carriage return", "\\{(.*?)\\}", "{a\rb}", {"{a\rb}"}},
        {"objects on two lines", "\\{(.*?)\\}", "{a}\n{b}", {"{a}", "{b}"}},
        {"lazy objects", "\\{.*?\\}", "{\"a\":1},{\"b\":2}", {"{\"a\":1}", "{\"b\":2}"}},
        {"first only", "\\{.*?\\}", "{a}{b}", {"{a}"}, false, true, false},
        {"caret at line starts", "^\\w", "ab\ncd", {"a", "c"}},
        {"caret at the start only", "^\\w", "ab\ncd", {"a"}, false, false},
        {"caret after a final line feed", "^", "a\n", {"", ""}},
        {"caret after a final line feed, not multiline", "^", "a\n", {""}, false, false},
        {"dollar before a line feed", "\\w$", "ab\ncd", {"b", "d"}},
        {"dollar at the very end only", "\\w$", "ab\ncd\n", {}, false, false},
        {"empty matches advance", "x*", "ab", {"", "", ""}},
        {"empty match after a match", "a*", "baa", {"", "aa", ""}},
        {"chinese text",
         L("城市:(.*?);"),
         L("城市:杭州;城市:北京;"),
         {L("城市:杭州;"), L("城市:北京;")}},
        {"chinese case folding leaves them alone",
         L("杭州"),
         L("杭州杭州"),
         {L("杭州"), L("杭州")}},
        {"unicode escape", "\\u4e2d", L("中文"), {L("中")}},
        {"counted repeat", "\\d{0,}", "12a", {"12", "", ""}},
        {"empty class matches nothing", "a[]", "a[]", {}},
        {"negated empty class matches anything", "a[^]", "a\nb", {"a\n"}},
        {"unset back reference matches empty", "(a)?\\1b", "b", {"b"}},
        {"escaped brackets", "\\[\\{.*?\\}\\]", "x[{a}]y", {"[{a}]"}},
        {"marker in the subject is plain text", "\"", L("#引号"), {}},
        {"subject ends at its nul", "cd", std::string("ab\0cd", 5), {}},
        {"invalid subject bytes still match around", "\\{.*?\\}", "\xFF{a}\x81", {"{a}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegexMatcher matcher;
        // A search without matches still succeeds; false is kept for a pattern or a search that
        // failed. Rows that expect no match therefore pass this line too.
        ASSERT_TRUE(matcher.search(c.pattern, c.subject, c.case_sensitive, c.multiline, c.global,
                                   c.quote_marker));
        // Stops here on a wrong count, so the loop does not compare texts that were never found.
        ASSERT_EQ(matcher.match_count(), static_cast<int>(c.matches.size()));
        for (size_t i = 0; i < c.matches.size(); ++i)
            EXPECT_EQ(matcher.match_text(static_cast<int>(i) + 1), c.matches[i]) << i;
    }
}

TEST(RegexMatcher, GroupTexts)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.search(L("#引号id#引号:(\\d{0,})"), "{\"id\":123,\"ID\":7}", false, true,
                               true, true));
    EXPECT_EQ(matcher.group_text(1, 1), "123");
    EXPECT_EQ(matcher.group_text(2, 1), "7");
    EXPECT_EQ(matcher.group_count(), 1);
    // Group 0 is not the whole match, as it is in many regex interfaces: it counts as out of
    // range, and match_text gives the whole match.
    EXPECT_EQ(matcher.group_text(1, 0), "");
    EXPECT_EQ(matcher.group_text(1, 2), "");
    EXPECT_EQ(matcher.group_text(3, 1), "");

    ASSERT_TRUE(matcher.search("(a)|(b)", "b"));
    EXPECT_EQ(matcher.group_count(), 2);
    // The first alternative took no part in the match. Its text is empty, just like that of a
    // group that matched nothing; the position tells them apart, as PositionsAreLocalByteOffsets
    // shows.
    EXPECT_EQ(matcher.group_text(1, 1), "");
    EXPECT_EQ(matcher.group_text(1, 2), "b");

    ASSERT_TRUE(
        matcher.search(L("\"locationName\":\"(.*?)\""), L("{\"locationName\":\"浙江杭州\"}")));
    EXPECT_EQ(matcher.group_text(1, 1), L("浙江杭州"));
}

TEST(RegexMatcher, IndexesOutOfRangeGiveEmptyTexts)
{
    // A matcher that has never searched must answer every question with 0 or an empty text.
    RegexMatcher matcher;
    EXPECT_EQ(matcher.match_count(), 0);
    EXPECT_EQ(matcher.match_text(1), "");
    EXPECT_EQ(matcher.group_text(1, 1), "");
    EXPECT_EQ(matcher.group_count(), 0);
    EXPECT_EQ(matcher.pattern_text(), "");
    EXPECT_EQ(matcher.replace("x"), "");

    ASSERT_TRUE(matcher.search("\\{(.*?)\\}", "{a}{b}"));
    ASSERT_EQ(matcher.match_count(), 2);
    // The valid numbers are 1 and 2, so these are a negative one and the nearest on either side.
    for (const int index : {-1, 0, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(matcher.match_text(index), "");
        EXPECT_EQ(matcher.group_text(index, 1), "");
    }
}

TEST(RegexMatcher, GroupCount)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.search("\\{(.*?)\\}", "no object"));
    // The count belongs to the matches, not to the pattern: a pattern with one group reports 0
    // when nothing matched.
    EXPECT_EQ(matcher.group_count(), 0);
    ASSERT_TRUE(matcher.search("\\{(.*?)\\}", "{a}"));
    EXPECT_EQ(matcher.group_count(), 1);
    // Groups that took no part are counted, the non-capturing one is not: (a), (b) and (d) make 3.
    ASSERT_TRUE(matcher.search("(a)(b)?(?:c)?(d)?", "a"));
    EXPECT_EQ(matcher.group_count(), 3);
    ASSERT_TRUE(matcher.search("abc", "abc"));
    EXPECT_EQ(matcher.group_count(), 0);
}

TEST(RegexMatcher, FailedSearchReleasesThePreviousResults)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.search("\\{(.*?)\\}", "{a}"));
    ASSERT_EQ(matcher.match_count(), 1);
    // In turn: an unclosed group, repeat bounds in reverse, a range in reverse, a lone backslash,
    // a repeat of nothing and half a surrogate pair. The first meets a matcher that still holds a
    // match, so stale results would show there.
    for (const char* invalid : {"(", "a{2,1}", "[b-a]", "\\", "*a", "\\uD800"}) {
        SCOPED_TRACE(invalid);
        EXPECT_FALSE(matcher.search(invalid, "{a}"));
        EXPECT_EQ(matcher.match_count(), 0);
        EXPECT_EQ(matcher.group_count(), 0);
        EXPECT_EQ(matcher.match_text(1), "");
        EXPECT_EQ(matcher.group_text(1, 1), "");
        EXPECT_EQ(matcher.replace("x"), "");
    }
}

TEST(RegexMatcher, PatternText)
{
    RegexMatcher matcher;
    // The result of the search does not matter here: the text of the pattern is read back, with
    // the markers turned into quotes if the flag was set and as given if not.
    matcher.search(L("#引号name#引号:#引号(.*?)#引号"), "", false, true, true, true);
    EXPECT_EQ(matcher.pattern_text(), "\"name\":\"(.*?)\"");
    matcher.search(L("#引号name#引号"), "");
    EXPECT_EQ(matcher.pattern_text(), L("#引号name#引号"));
}

// The global flag goes to the search, not to replace, which works on the matches already found.
// With it off there is one match, and "1 2 3" becomes "x 2 3".
struct ReplaceCase
{
    const char* name;
    std::string pattern;
    std::string subject;
    std::string replacement;
    std::string result;
    bool global = true;
};

TEST(RegexMatcher, Replace)
{
    // A reference to a group the pattern lacks stays as literal text. With a single group "$10" is
    // therefore "$1" followed by a "0", and "abc" becomes "ab0c". "$`" and "$'" stand for the text
    // before and after the match, so replacing "b" in "abc" by "[$`|$']" gives "a[a|c]c".
    const ReplaceCase cases[] = {
        {"whole match", "\\d+", "a1b22", "<$&>", "a<1>b<22>"},
        {"groups swapped", "(\\w)(\\d)", "a1 b2", "$2$1", "1a 2b"},
        {"dollar sign", "\\d", "a1", "$$", "a$"},
        {"before and after", "b", "abc", "[$`|$']", "a[a|c]c"},
        {"first only", "\\d", "1 2 3", "x", "x 2 3", false},
        {"no match leaves the subject", "z", "abc", "x", "abc"},
        {"group zero is literal", "b", "abc", "$0", "a$0c"},
        {"missing group is literal", "(b)", "abc", "$2", "a$2c"},
        {"two digits only when such a group exists", "(b)", "abc", "$10", "ab0c"},
        {"unset group is empty", "(x)?b", "abc", "[$1]", "a[]c"},
        {"dollar at the end", "b", "abc", "$", "a$c"},
        {"empty matches", "x*", "ab", "-", "-a-b-"},
        {"chinese", L("杭州"), L("浙江杭州市"), L("宁波"), L("浙江宁波市")},
        {"case ignored", "ID", "id Id", "x", "x x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegexMatcher matcher;
        ASSERT_TRUE(matcher.search(c.pattern, c.subject, false, true, c.global));
        EXPECT_EQ(matcher.replace(c.replacement), c.result);
    }
}

TEST(RegexMatcher, CopySharesResultsAndKeepsItsSubject)
{
    RegexMatcher original;
    ASSERT_TRUE(original.search("\\{(.*?)\\}", "{a}{b}"));
    RegexMatcher copy(original);
    // Searching again with the original must not disturb the copy. The copy still needs its own
    // subject as well as its matches, because replace builds its result from both: "{a}{b}"
    // becomes "--".
    ASSERT_TRUE(original.search("x", "xyz"));
    EXPECT_EQ(copy.match_count(), 2);
    EXPECT_EQ(copy.group_text(2, 1), "b");
    EXPECT_EQ(copy.replace("-"), "--");
    EXPECT_EQ(original.replace("-"), "-yz");

    RegexMatcher assigned;
    assigned = copy;
    // A failed search clears only the object it was called on, so the assigned matcher keeps its
    // match and its pattern.
    ASSERT_FALSE(copy.search("(", "{a}"));
    EXPECT_EQ(assigned.match_text(1), "{a}");
    EXPECT_EQ(assigned.pattern_text(), "\\{(.*?)\\}");
}

TEST(RegexMatcher, PositionsAreLocalByteOffsets)
{
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.search(L("城市:(.*?);"), L("中文;城市:杭州;")));
    // A value no call should give back, so that a position left unwritten is noticed; -1 is the
    // answer for no such match or group.
    int position = -2;
    EXPECT_EQ(matcher.match_text(1, &position), L("城市:杭州;"));
    // Positions are zero-based and count local bytes: two characters of two bytes and a ";" make
    // 5, where counting characters would give 3. The group lies another 4 + 1 bytes on, at 10.
    EXPECT_EQ(position, 5);
    EXPECT_EQ(matcher.group_text(1, 1, &position), L("杭州"));
    EXPECT_EQ(position, 10);
    EXPECT_EQ(matcher.match_text(2, &position), "");
    EXPECT_EQ(position, -1);

    // An invalid byte stands as one "?" in the local form of the subject.
    ASSERT_TRUE(matcher.search("b", "\xFF"
                                    "ab"));
    EXPECT_EQ(matcher.match_text(1, &position), "b");
    EXPECT_EQ(position, 2);

    ASSERT_TRUE(matcher.search("(x)?b", "ab"));
    EXPECT_EQ(matcher.group_text(1, 1, &position), "");
    EXPECT_EQ(position, -1);
}

struct PathologicalCase
{
    const char* name;
    std::string pattern;
    std::string subject;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the struct.
// Without it a failure would print the raw bytes of the object instead of the name.
void PrintTo(const PathologicalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegexMatcherPathological : public testing::TestWithParam<PathologicalCase>
{
};

// Searches that would take exponential or quadratic time, or hold a huge number of matches,
// fail within the matcher's limits instead of hanging.
TEST_P(RegexMatcherPathological, FailsQuickly)
{
    const PathologicalCase& c = GetParam();
    RegexMatcher matcher;
    // Gives the matcher a result first, so that the count of 0 below shows that the failed search
    // cleared it.
    ASSERT_TRUE(matcher.search("a", "a"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(matcher.search(c.pattern, c.subject));
    // The bound is checked once the search has returned; it does not interrupt one that hangs. The
    // steady clock keeps changes of the system time out of the measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_EQ(matcher.match_count(), 0);
    EXPECT_EQ(matcher.match_text(1), "");
}

// Forty "a" can be split among nested repeats in 2^39 ways, all of them failing at the "b". The
// lazy scan takes about 200,000 squared over 2 steps, or 2 * 10^10, and the three stars have about
// as many ways from the first position alone. The last pattern is quick at each position, but
// would leave 8 million matches to store. gtest accepts only letters, digits and underscores in
// the names, hence no spaces.
INSTANTIATE_TEST_SUITE_P(
    Limits, RegexMatcherPathological,
    testing::Values(PathologicalCase{"NestedRepeat", "(a+)+$", std::string(5000, 'a') + "b"},
                    PathologicalCase{"NestedRepeatShort", "(a+)+$", std::string(40, 'a') + "b"},
                    // Every "{" starts a scan that runs on to the line feed.
                    PathologicalCase{"QuadraticLazyScan", "\\{(.*?)\\}",
                                     std::string(200'000, '{') + "\n}"},
                    PathologicalCase{"Cubic", "a*a*a*[xy]", std::string(5000, 'a')},
                    PathologicalCase{"MatchAtEveryCharacter", "a", std::string(8'000'000, 'a')}),
    [](const testing::TestParamInfo<PathologicalCase>& info) { return info.param.name; });

TEST(RegexMatcher, HugeSubjectStillMatches)
{
    // The counterpart to the limits: length alone must not make a search fail. No "x" can start a
    // match, so each of the 20 million is passed in one step.
    const std::string subject = std::string(20'000'000, 'x') + "{\"uv\":\"abc\"}";
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.search("\\{(.*?)\\}", subject));
    ASSERT_EQ(matcher.match_count(), 1);
    EXPECT_EQ(matcher.group_text(1, 1), "\"uv\":\"abc\"");
}

} // namespace
