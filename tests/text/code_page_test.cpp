/*
 * Pins the conversions between UTF-8, UTF-16 and code page 936 to exact bytes. Tables of short
 * inputs fix what ill-formed, cut-off and unmappable text becomes. Two further tests compare
 * utf8_to_local and local_to_utf8 with the same conversion made in two steps through UTF-16; they
 * show only that both routes agree, so the tables are what hold the values down. The remaining
 * tests run round trips over the code page, from several threads and over long text. No test
 * leaves state for another, so their order does not matter.
 */
#include "text/code_page.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves both directions: Utf8ToLocal converts utf8 and expects local, LocalToUtf8 converts local
// and expects utf8. A row need not hold in reverse, since a text cut at a NUL or a replaced
// character cannot be converted back.
struct Utf8ToLocalCase
{
    const char* name;
    std::string utf8;
    std::string local;
};

TEST(CodePage, Utf8ToLocal)
{
    const Utf8ToLocalCase cases[] = {
        {"empty", "", ""},
        {"ascii", "abc {\"x\":1}", "abc {\"x\":1}"},
        {"chinese", "中文", "\xD6\xD0\xCE\xC4"},
        {"euro is 0x80", "€", "\x80"},
        {"middle dot", "\xC2\xB7", "\xA1\xA4"},
        {"ends at nul", std::string("ab\0cd", 5), "ab"},
        {"emoji lacks a character", "a😀b", "a?b"},
        {"hangul lacks a character", "한", "?"},
        {"invalid byte",
         "a\xFF"
         "b",
         "a?b"},
        {"cut off sequence", "a\xE4\xB8", "a?"},
        {"cut off before ascii",
         "\xE4\xB8"
         "a",
         "?a"},
        {"lone continuation", "\x80\x80", "??"},
        {"overlong", "\xC0\x80", "??"},
        {"encoded surrogate", "\xED\xA0\x80", "???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_to_local(c.utf8), c.local);
    }
}

// The conversions as the plain decode and encode make them, character by character.
std::string plain_utf8_to_local(const std::string& text)
{
    // The last argument false makes the bytes UTF-8 whatever code page is named; MultibyteToUtf16
    // checks this with kCodePageGbk. A bad byte becomes U+FFFD in the first step, and since code
    // page 936 lacks that character, the second step writes "?".
    return utf16_to_multibyte(multibyte_to_utf16(text, 0, false), kCodePageGbk, true);
}

std::string plain_local_to_utf8(const std::string& text)
{
    return utf16_to_multibyte(multibyte_to_utf16(text, kCodePageGbk, true), kCodePageUtf8, true);
}

// `length` ASCII bytes, every one from 0x01 to 0x7F in turn, beginning with '@': a trail byte of
// code page 936, so that a lead byte before the stretch makes a character with its first byte.
std::string ascii_stretch(std::size_t length)
{
    std::string stretch;
    // The value runs from 1 to 0x7F and is never 0, so no stretch holds a NUL that would end the
    // conversion early. Index 0 gives 1 + 63 = 0x40, index 63 gives 0x7F, and index 64 wraps round
    // to 0x01.
    for (std::size_t i = 0; i < length; ++i)
        stretch.push_back(static_cast<char>(1 + ('@' - 1 + i) % 0x7F));
    return stretch;
}

// Texts around ASCII stretches of lengths on either side of where the conversions copy a stretch
// as it stands: each, read as UTF-8 and as a local text, converts as the plain decode and encode
// convert it.
TEST(CodePage, AsciiStretchesConvertAsThePlainConversion)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; each
        // builds its text anew for every stretch length.
        std::string (*text)(const std::string& ascii);
    };
    // The text after the NUL is there to show up if a conversion reads past it. Stray bytes sit
    // directly against a stretch, where they may combine with its first byte: read as a local
    // text, D6 followed by "@" is one character, while the D6 at the very end has no trail byte.
    const Case cases[] = {
        {"pure ascii", [](const std::string& a) { return a; }},
        {"nul in the middle", [](const std::string& a) { return a + '\0' + a + "中"; }},
        {"chinese with ascii around it",
         [](const std::string& a) { return a + "杭州" + a + "中文" + a; }},
        {"between chinese characters", [](const std::string& a) { return "中" + a + "文"; }},
        {"ill-formed before ascii", [](const std::string& a) { return "\xE4\xB8" + a; }},
        {"ill-formed after ascii", [](const std::string& a) { return a + "\x80\xFF" + a; }},
        {"lone lead bytes around ascii", [](const std::string& a) { return "\xC2" + a + "\xF0"; }},
        {"cut off at the end", [](const std::string& a) { return a + "中" + a + "\xE4\xB8"; }},
        {"four-byte characters", [](const std::string& a) { return "😀" + a + "😀" + a; }},
        {"characters code page 936 lacks", [](const std::string& a) { return a + "한" + a + "€"; }},
        {"combining mark after ascii", [](const std::string& a) { return a + "e\xCC\x81" + a; }},
        {"local lead byte before ascii", [](const std::string& a) { return "\xD6" + a + "\xD6"; }},
        {"local pairs around ascii",
         [](const std::string& a) { return "\xD6\xD0" + a + "\xA2\xA0" + a + "\x81"; }},
    };
    // Length 0 brings the pieces on both sides together: "\xD6" + "" + "\xD6" is then the pair D6
    // D6 as a local text. Lengths 129 and 130 go past one full cycle of the 127 byte values, and
    // 70000 exceeds what 16 bits can count.
    const std::size_t lengths[] = {0, 1, 2, 3, 62, 63, 64, 65, 66, 67, 68, 129, 130, 1000, 70000};
    for (const auto& c : cases) {
        for (const std::size_t length : lengths) {
            SCOPED_TRACE(std::string(c.name) + ", stretches of " + std::to_string(length));
            const std::string text = c.text(ascii_stretch(length));
            EXPECT_EQ(utf8_to_local(text), plain_utf8_to_local(text));
            EXPECT_EQ(local_to_utf8(text), plain_local_to_utf8(text));
        }
    }
}

// Long stretches between characters of both kinds, as a reply of the visitor service holds them.
TEST(CodePage, StretchesBetweenCharactersConvertAsThePlainConversion)
{
    std::string utf8;
    // Odd lengths are followed by two whole characters and even ones by a cut-off sequence, which
    // the "@" of the next stretch interrupts. That makes 44850 ASCII bytes and 1200 others in one
    // text, so an offset that slips at one join spoils everything behind it.
    for (std::size_t length = 0; length < 300; ++length)
        utf8 += ascii_stretch(length) + (length % 2 ? "杭州" : "\xE4\xB8");
    EXPECT_EQ(utf8_to_local(utf8), plain_utf8_to_local(utf8));
    // The local text comes from the plain route, so that an error in utf8_to_local cannot reach
    // the input of the second comparison.
    const std::string local = plain_utf8_to_local(utf8);
    EXPECT_EQ(local_to_utf8(local), plain_local_to_utf8(local));
}

TEST(CodePage, LocalToUtf8)
{
    // Here local is the input and utf8 the expected result. The quote (0x22) lies below the trail
    // bytes, which begin at 0x40, so after 81 only the lead byte turns into U+FFFD (EF BF BD) and
    // the quote survives.
    const Utf8ToLocalCase cases[] = {
        {"empty", "", ""},
        {"ascii", "abc", "abc"},
        {"chinese", "中文", "\xD6\xD0\xCE\xC4"},
        {"euro", "€", "\x80"},
        {"ends at nul", "ab", std::string("ab\0\xD6\xD0", 4)},
        {"byte 0xFF is invalid",
         "a\xEF\xBF\xBD"
         "b",
         "a\xFF"
         "b"},
        {"lead byte before a quote", "\xEF\xBF\xBD\"x\"", "\x81\"x\""},
        {"lead byte at the end", "a\xEF\xBF\xBD", "a\x81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(local_to_utf8(c.local), c.utf8);
    }
}

// A pair of the user-defined areas has no standard character: iconv has none for it, Windows a
// private-use one (scripts/test-windows compares the two over the whole code page). Either way the
// pair is one character and the character after it stays.
TEST(CodePage, PairWithoutAStandardCharacterIsOneCharacter)
{
    const std::string pair = "\xA2\xA0";
    const std::u16string character = multibyte_to_utf16(pair, kCodePageGbk, true);
    // Must stop the test on failure, since the next line reads the first unit.
    ASSERT_EQ(character.size(), 1u);
    const bool private_use = character[0] >= 0xE000 && character[0] <= 0xF8FF;
    EXPECT_TRUE(character[0] == 0xFFFD || private_use) << std::hex << int(character[0]);
    EXPECT_EQ(local_to_utf8(pair + "a"), local_to_utf8(pair) + "a");
}

TEST(CodePage, MultibyteToUtf16)
{
    EXPECT_EQ(multibyte_to_utf16("\xD6\xD0"
                                 "a",
                                 kCodePageGbk, true),
              u"中a");
    // With false the named code page is ignored and the bytes are read as UTF-8.
    EXPECT_EQ(multibyte_to_utf16("中a", kCodePageGbk, false), u"中a");
    EXPECT_EQ(multibyte_to_utf16("中a", kCodePageUtf8, true), u"中a");
    EXPECT_EQ(multibyte_to_utf16("\x81\"", kCodePageGbk, true), u"\uFFFD\"");
    EXPECT_EQ(multibyte_to_utf16("a\xFF", kCodePageGbk, true), u"a\uFFFD");
    EXPECT_EQ(multibyte_to_utf16("😀", kCodePageUtf8, true), u"😀");
    EXPECT_EQ(multibyte_to_utf16(std::string("a\0b", 3), kCodePageGbk, true), u"a");
    EXPECT_EQ(multibyte_to_utf16("\xE9", 1252, true), u"é");
    // The system's ANSI code page is the local one.
    EXPECT_EQ(multibyte_to_utf16("\xD6\xD0", 0, true), u"中");
}

TEST(CodePage, Utf16ToMultibyte)
{
    EXPECT_EQ(utf16_to_multibyte(u"中a", kCodePageGbk, true), "\xD6\xD0"
                                                              "a");
    // The flag works the same way in this direction: with false the result is local bytes although
    // UTF-8 is named.
    EXPECT_EQ(utf16_to_multibyte(u"中a", kCodePageUtf8, false), "\xD6\xD0"
                                                                "a");
    EXPECT_EQ(utf16_to_multibyte(u"中a", kCodePageUtf8, true), "中a");
    EXPECT_EQ(utf16_to_multibyte(std::u16string(u"a\0b", 3), kCodePageGbk, true), "a");
    EXPECT_EQ(utf16_to_multibyte(u"😀", kCodePageUtf8, true), "😀");
    EXPECT_EQ(utf16_to_multibyte(u"a😀b", kCodePageGbk, true), "a?b");
    EXPECT_EQ(utf16_to_multibyte(u"\uFFFD", kCodePageGbk, true), "?");
}

TEST(CodePage, UnpairedSurrogates)
{
    // Built unit by unit because a string literal cannot name a surrogate on its own.
    const std::u16string high_alone{u'a', char16_t(0xD800), u'b'};
    const std::u16string low_alone{u'a', char16_t(0xDC00), u'b'};
    const std::u16string high_at_end{u'a', char16_t(0xD83D)};
    const std::u16string reversed{char16_t(0xDE00), char16_t(0xD83D)};
    EXPECT_EQ(utf16_to_multibyte(high_alone, kCodePageGbk, true), "a?b");
    EXPECT_EQ(utf16_to_multibyte(low_alone, kCodePageGbk, true), "a?b");
    EXPECT_EQ(utf16_to_multibyte(high_at_end, kCodePageGbk, true), "a?");
    EXPECT_EQ(utf16_to_multibyte(reversed, kCodePageGbk, true), "??");
    // UTF-8 output takes U+FFFD for each unpaired surrogate, not the three bytes that would encode
    // the surrogate itself.
    EXPECT_EQ(utf16_to_multibyte(high_alone, kCodePageUtf8, true), "a\xEF\xBF\xBD"
                                                                   "b");
    EXPECT_EQ(utf16_to_multibyte(high_at_end, kCodePageUtf8, true), "a\xEF\xBF\xBD");
    EXPECT_EQ(utf16_to_multibyte(reversed, kCodePageUtf8, true), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CodePage, EveryDoubleByteCharacterRoundTrips)
{
    int mapped = 0;
    std::string all;
    // 126 lead bytes with 190 trail bytes each make 23940 pairs. Those that decode to U+FFFD alone
    // are skipped, as the replacement no longer tells which pair it came from.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string local{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = local_to_utf8(local);
            if (utf8 == "\xEF\xBF\xBD")
                continue;
            ++mapped;
            all += local;
            // Asserts rather than expects, so a broken table ends at the first bad pair instead of
            // reporting thousands.
            ASSERT_EQ(utf8_to_local(utf8), local) << std::hex << lead << ' ' << trail;
        }
    }
    // GBK's 21886 double-byte characters, less the user-defined areas that glibc leaves out.
    EXPECT_GT(mapped, 21000);
    // Converts the mapped pairs once more as one text. Losing a single byte would shift the
    // pairing of all that follow, which the pair-by-pair check cannot show.
    EXPECT_EQ(utf8_to_local(local_to_utf8(all)), all);
}

TEST(CodePage, EverySingleByteRoundTrips)
{
    // Stops at 0x80, the euro sign. The bytes from 0x81 to 0xFE are lead bytes and 0xFF is
    // invalid, so alone they would come back as "?".
    for (int byte = 0x01; byte <= 0x80; ++byte) {
        const std::string local(1, static_cast<char>(byte));
        EXPECT_EQ(utf8_to_local(local_to_utf8(local)), local) << byte;
    }
}

TEST(CodePage, ConversionsAgreeAcrossThreads)
{
    const std::string local = utf8_to_local("城市：杭州市，浏览 3 次€");
    std::vector<std::thread> threads;
    // One counter for each thread: they write to separate elements and need no lock, and the
    // totals are read only after every join. The threads use these locals by reference, so the
    // joins must come before the function returns.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (utf8_to_local(local_to_utf8(local)) != local)
                    ++failures[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(failures[t], 0) << t;
}

TEST(CodePage, LongTextConvertsWhole)
{
    std::string utf8;
    for (int i = 0; i < 100000; ++i)
        utf8 += "杭州a";
    // Each repeat takes 7 bytes in UTF-8 and 5 in the local text, so 700000 bytes become 500000.
    const std::string local = utf8_to_local(utf8);
    EXPECT_EQ(local.size(), 500000u);
    EXPECT_EQ(local_to_utf8(local), utf8);
}

} // namespace
