/*
 * Tables of inputs and exact outputs pin down percent-encoding and decoding, including the
 * conversion between UTF-8 and the local code page. Text held by the program is in the local
 * encoding, so the UTF-8 flag converts before escaping in one direction and after unescaping in
 * the other. Round trips then join the two directions.
 */
#include "text/code_page.h"
#include "text/url_coding.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct EncodeCase
{
    const char* name;
    std::string text;
    bool keep_unreserved;
    bool to_utf8;
    std::string encoded;
};

TEST(UrlCoding, Encode)
{
    // With unreserved bytes kept, '-' and '.' pass through but '_' and '~' are escaped. The
    // explicit length 3 keeps the NUL inside the string, which shows that encoding stops there:
    // "a\0b" gives just "%61".
    const EncodeCase cases[] = {
        {"unreserved kept", "abc", true, false, "abc"},
        {"every byte escaped", "abc", false, false, "%61%62%63"},
        {"empty", "", false, false, ""},
        {"empty as utf-8", "", true, true, ""},
        {"reserved bytes", "a b-_.~*/", true, false, "a%20b-%5F.%7E%2A%2F"},
        {"digits and letters", "09AZaz", true, false, "09AZaz"},
        {"control byte gets a leading zero", "\n", true, false, "%0A"},
        {"local bytes", utf8_to_local("中"), true, false, "%D6%D0"},
        {"utf-8 bytes", utf8_to_local("中"), false, true, "%E4%B8%AD"},
        {"utf-8 bytes, unreserved kept", utf8_to_local("中a"), true, true, "%E4%B8%ADa"},
        {"ends at nul", std::string("a\0b", 3), false, false, "%61"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(url_encode(c.text, c.keep_unreserved, c.to_utf8), c.encoded);
    }
}

struct DecodeCase
{
    const char* name;
    std::string text;
    std::string decoded;
};

TEST(UrlCoding, Decode)
{
    // A '%' without two hex digits after it stays as text, so in "%%41" the first is copied and
    // "%41" becomes 'A'. Decoding is a single pass: "%2541" yields "%41", not "A".
    const DecodeCase cases[] = {
        {"slash and plus", "a%2Fb+c", "a/b+c"},
        {"lower-case digits", "%2f", "/"},
        {"upper-case digits", "%2F", "/"},
        {"mixed case", "%e4%B8%aD", "\xE4\xB8\xAD"},
        {"zero byte dropped", "a%00b", "ab"},
        {"no digits", "%zz", "%zz"},
        {"one digit", "%4g", "%4g"},
        {"percent at the end", "a%", "a%"},
        {"one digit at the end", "a%4", "a%4"},
        {"percent before an escape", "%%41", "%A"},
        {"escaped percent", "%2541", "%41"},
        {"empty", "", ""},
        {"ends at nul", std::string("a\0%41", 5), "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(url_decode(c.text), c.decoded);
    }
}

TEST(UrlCoding, DecodeToLocal)
{
    EXPECT_EQ(url_decode("%E4%B8%AD%E6%96%87", true), utf8_to_local("中文"));
    EXPECT_EQ(url_decode("sn%3D%E4%B8%AD", true), "sn=" + utf8_to_local("中"));
    // 0xFF cannot occur in UTF-8, and the cut-off sequence below collapses to one '?', not one per
    // byte.
    EXPECT_EQ(url_decode("a%FFb", true), "a?b");
    EXPECT_EQ(url_decode("%E4%B8", true), "?");
}

TEST(UrlCoding, RoundTrips)
{
    std::string every_byte;
    // Starts at 1 because both directions stop at a NUL.
    for (int byte = 1; byte < 256; ++byte)
        every_byte.push_back(static_cast<char>(byte));
    for (const bool keep : {false, true}) {
        EXPECT_EQ(url_decode(url_encode(every_byte, keep)), every_byte) << keep;
        EXPECT_EQ(url_decode(encode_query_value(every_byte)), every_byte) << keep;
    }
    const std::string local = utf8_to_local("浙江杭州 coupon 100-5");
    EXPECT_EQ(url_decode(url_encode(local, false, true), true), local);
}

TEST(UrlCoding, QueryValue)
{
    // Here the field named decoded holds the expected encoded text. Unlike url_encode, this
    // encoder keeps '_' and '~'.
    const DecodeCase cases[] = {
        {"unreserved kept", "aZ09-._~", "aZ09-._~"},
        {"parameter syntax escaped", "a b&c=d+e?f#g/h%", "a%20b%26c%3Dd%2Be%3Ff%23g%2Fh%25"},
        {"bytes above 0x7F", "\xD6\xD0", "%D6%D0"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode_query_value(c.text), c.decoded);
    }
}

} // namespace
