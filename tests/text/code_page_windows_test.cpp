#include "text/code_page.h"

#include <gtest/gtest.h>
#include <string>

// What Windows' own conversion does beyond iconv's: built into the text tests on Windows only.

namespace {

TEST(CodePageWindows, CombiningMarksComposeIntoTheLocalCodePage)
{
    struct Case
    {
        const char* what;
        std::u16string text;
        std::string local;
    };
    const Case cases[] = {
        {"e and an acute accent", u"e\u0301", "\xA8\xA6"},
        {"u and a diaeresis", u"u\u0308", "\xA8\xB9"},
        {"between other letters", u"xa\u0300b",
         "x\xA8\xA4"
         "b"},
        {"a combining mark alone", u"\u0301", "?"},
        {"no precomposed character in the code page", u"q\u0301", "q?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16_to_multibyte(c.text, kCodePageGbk, true), c.local);
    }
    EXPECT_EQ(utf8_to_local("e\xCC\x81"), "\xA8\xA6");
}

// Into another code page the characters stay as they are, and none becomes a look-alike.
TEST(CodePageWindows, OtherCodePagesTakeNoComposedOrLookAlikeCharacters)
{
    EXPECT_EQ(utf16_to_multibyte(u"e\u0301", 1252, true), "e?");
    EXPECT_EQ(utf16_to_multibyte(u"\u0101", 1252, true), "?");
    EXPECT_EQ(utf16_to_multibyte(u"\u00E9", 1252, true), "\xE9");
}

} // namespace
