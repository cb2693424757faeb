/*
 * Checks the functions that cut values out of local (code page 936) text by searching for markers:
 * find_text gives a position, text_between and text_before the text found. Positions count bytes
 * from 1, with 0 for not found, unlike the zero-based offsets of find_local. Many rows place a
 * double-byte character whose trail byte equals the marker just before the real marker, since a
 * search byte by byte would stop too early there.
 */
#include "text/code_page.h"
#include "text/text_extract.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string L(const std::string& utf8)
{
    return utf8_to_local(utf8);
}

// Double-byte characters of code page 936 whose trail byte is an ASCII character.
const std::string kTrailBracket = "\x81\x5B";      // trail "["
const std::string kTrailCloseBracket = "\x81\x5D"; // trail "]"
const std::string kTrailBrace = "\x81\x7B";        // trail "{"
const std::string kTrailCloseBrace = "\x81\x7D";   // trail "}"
const std::string kTrailAt = "\x81\x40";           // trail "@"
const std::string kTrailLetterA = "\x81\x41";      // trail "A"
const std::string kTrailLetterLowerA = "\x81\x61"; // trail "a"

TEST(TextExtract, TrailBytesAreCharacters)
{
    // Makes sure that the pairs above are real characters, which the tests below rely on. Three
    // bytes of UTF-8 mean one character; a broken pair whose trail byte survived would give 3 + 1.
    // U+FFFD is three bytes long too, hence the separate check for it.
    for (const auto& pair : {kTrailBracket, kTrailCloseBracket, kTrailBrace, kTrailCloseBrace,
                             kTrailAt, kTrailLetterA, kTrailLetterLowerA}) {
        const std::string utf8 = local_to_utf8(pair);
        EXPECT_NE(utf8, "\xEF\xBF\xBD");
        EXPECT_EQ(utf8.size(), 3u);
    }
}

struct FindCase
{
    const char* name;
    std::string haystack;
    std::string needle;
    int start;
    bool ignore_case;
    int found;
};

TEST(TextExtract, FindText)
{
    // A start below 1 counts as 1, and one inside a character moves on to the next: in 81 5B 5B a
    // search from 2 finds 3. An empty needle is found at the start itself, as long as that lies
    // within the text. Ignoring case folds ASCII letters but not trail bytes, so 81 61 and 81 41
    // remain different characters. In the Chinese row 4 bytes and a ":" come first, which makes 6.
    const FindCase cases[] = {
        {"plain", "shop:clerk", ":", 1, false, 5},
        {"from start", "a:b:c", ":", 3, false, 4},
        {"start below one", "a:b", ":", -5, false, 2},
        {"start past the end", "a:b", ":", 4, false, 0},
        {"absent", "abc", "x", 1, false, 0},
        {"needle longer than haystack", "ab", "abc", 1, false, 0},
        {"empty needle", "abc", "", 1, false, 1},
        {"empty needle from start", "abc", "", 3, false, 3},
        {"empty needle past the end", "abc", "", 4, false, 0},
        {"empty haystack", "", "", 1, false, 0},
        {"trail byte [", kTrailBracket + "[", "[", 1, false, 3},
        {"trail byte ]", kTrailCloseBracket + "]", "]", 1, false, 3},
        {"trail byte {", kTrailBrace + "{", "{", 1, false, 3},
        {"trail byte }", kTrailCloseBrace + "}", "}", 1, false, 3},
        {"trail byte @", kTrailAt + "@", "@", 1, false, 3},
        {"trail byte only", kTrailCloseBracket, "]", 1, false, 0},
        {"start inside a character", kTrailBracket + "[", "[", 2, false, 3},
        {"trail letter, case ignored", kTrailLetterLowerA + "A", "a", 1, true, 3},
        {"trail letter is not folded", kTrailLetterLowerA, kTrailLetterA, 1, true, 0},
        {"ascii case ignored", "Name=Bob", "name=", 1, true, 1},
        {"ascii case kept", "Name=Bob", "name=", 1, false, 0},
        {"chinese", L("城市:杭州"), L("杭州"), 1, false, 6},
        {"stray lead byte before ascii", "\x81\"x\"", "\"", 1, false, 2},
        {"haystack ends at nul", std::string("ab\0:", 4), ":", 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_text(c.haystack, c.needle, c.start, c.ignore_case), c.found);
    }
}

// TextBefore uses this struct too, with the separator in left and right left empty.
struct BetweenCase
{
    const char* name;
    std::string subject;
    std::string left;
    std::string right;
    int start;
    bool ignore_case;
    std::string between;
};

TEST(TextExtract, TextBetween)
{
    const std::string coupons = "{\"coupons\":[{\"id\":1},{\"id\":2}],\"total\":2}";
    // An empty result may mean a missing marker or nothing between the two. Markers written with
    // #引号 are searched for as quotes, so the one for message becomes "message":" with the opening
    // quote. In "a[1]b[2]" a start of 4 lies past the first "[", so the result is "2".
    const BetweenCase cases[] = {
        {"coupon list", coupons, "\"coupons\":[", "]", 0, false, "{\"id\":1},{\"id\":2}"},
        {"left marker missing", coupons, "\"visitors\":[", "]", 0, false, ""},
        {"right marker missing", coupons, "\"coupons\":[", ">", 0, false, ""},
        {"quote markers", "{\"message\":\"ok\"}", L("#引号message#引号:#引号"), L("#引号"), 0,
         false, "ok"},
        {"adjacent markers", "a[]b", "[", "]", 0, false, ""},
        {"from start", "a[1]b[2]", "[", "]", 4, false, "2"},
        {"start past the end", "a[1]", "[", "]", 9, false, ""},
        {"case ignored", "Name=Bob;", "name=", ";", 0, true, "Bob"},
        {"case kept", "Name=Bob;", "name=", ";", 0, false, ""},
        {"right marker inside a character", "[" + kTrailCloseBracket + "x]", "[", "]", 0, false,
         kTrailCloseBracket + "x"},
        {"left marker inside a character", kTrailBracket + "[a]", "[", "]", 0, false, "a"},
        {"braces as trail bytes", "{" + kTrailCloseBrace + "}", "{", "}", 0, false,
         kTrailCloseBrace},
        {"chinese value", L("{\"locationName\":\"杭州\"}"), L("#引号locationName#引号:#引号"),
         L("#引号"), 0, false, L("杭州")},
        {"empty right marker", "a=b", "=", "", 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_between(c.subject, c.left, c.right, c.start, c.ignore_case), c.between);
    }
}

TEST(TextExtract, TextBefore)
{
    // The start only says where the search for the separator begins; the result still runs from
    // the first byte. For "a:b:c" from 3 the separator is at 4 and the result is "a:b". In the
    // last row the marker in the subject does not count as a quote, so no separator is found.
    const BetweenCase cases[] = {
        {"separator found", "shop:clerk", ":", "", 0, false, "shop"},
        {"separator missing", "shop", ":", "", 0, false, ""},
        {"counted from the first byte", "a:b:c", ":", "", 3, false, "a:b"},
        {"separator first", ":a", ":", "", 0, false, ""},
        {"trail byte separator", kTrailAt + "@x", "@", "", 0, false, kTrailAt},
        {"case ignored", "keyXvalue", "x", "", 0, true, "key"},
        {"quote marker is plain text", L("a#引号b"), "\"", "", 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_before(c.subject, c.left, c.start, c.ignore_case), c.between);
    }
}

TEST(TextExtract, QuoteMarker)
{
    // Spelled out in bytes, so this check does not depend on the conversion that the other lines
    // go through.
    EXPECT_EQ(quote_marker(), "#\xD2\xFD\xBA\xC5");
    // Markers that follow each other directly are each replaced, giving two quotes in a row.
    EXPECT_EQ(replace_quote_marker(L("#引号a#引号:#引号#引号")), "\"a\":\"\"");
    EXPECT_EQ(replace_quote_marker("no marker"), "no marker");
    // An incomplete marker is left as it stands.
    EXPECT_EQ(replace_quote_marker(L("#引")), L("#引"));
    EXPECT_EQ(replace_quote_marker(""), "");
}

} // namespace
