/*
 * Pins down the text rules for cookies: merging two reads, taking names and values out of them,
 * finding the shop account, searching a list and joining parts without repeats. Most tests run a
 * table of inputs through one function and print the input when a row fails. Chinese names are
 * expected in the local code page, not in UTF-8, hence utf8_to_local.
 */
#include "session/cookie_texts.h"
#include "text/code_page.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The full-width space of code page 936.
const std::string kWide = "\xA1\xA1";

// The text to work on comes first; second is the other read when merging, the cookie's name when
// looking up a value, and the separator when joining.
struct TextCase
{
    std::string first;
    std::string second;
    std::string expected;
};

TEST(CookieTexts, MergeKeepsTheFullReadFirstAndDropsRepeatsAndDeletedItems)
{
    // 啊 ends in the byte A1 and 、 begins with it: together they hold A1 A1 without holding a
    // full-width space.
    const std::string across = utf8_to_local("啊、");
    // The second text leads and wins by name: a=1; b=2 merged with b=3; c=4 takes b=3 and c=4,
    // then adds only a=1. An empty item between two semicolons stays, the one after a closing
    // semicolon goes. Spaces vanish even inside a value.
    const TextCase cases[] = {
        {"", "", ""},
        {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
        {"a=1", "a=1", "a=1"},
        {"a=1; z=9", "a=1; b=2", "a=1; b=2; z=9"},
        {"p=1; p=2", "", "p=1"},
        {"", "x=deleted; y=1", "y=1"},
        {"x=deleted", "y=1", "y=1"},
        {"", "a=1;", "a=1"},
        {"", "a=1;;b=2", "a=1; ; b=2"},
        {"", "a=1; a=1; b=2", "a=1; b=2"},
        {" a = 1 ;  b=2", "", "a=1; b=2"},
        {"a" + kWide + "=1" + kWide, kWide + "b=2", "b=2; a=1"},
        {"n=" + across, "", "n=" + across},
        {"a=x deleted", "", "a=xdeleted"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(merge_cookie_texts(c.first, c.second), c.expected)
            << "first: " << c.first << " second: " << c.second;
    }
}

TEST(CookieTexts, NameIsTheTrimmedTextBeforeTheFirstEqualsSign)
{
    // Plain and full-width spaces are trimmed at the ends only, so the name in "a b=1" keeps its
    // space.
    const std::pair<std::string, std::string> cases[] = {
        {"a=1", "a"}, {"abc", "abc"}, {" a =1", "a"}, {kWide + "a" + kWide + "=1", "a"},
        {"=v", ""},   {"a=b=c", "a"}, {"", ""},       {"a b=1", "a b"},
    };
    for (const auto& [item, name] : cases)
        EXPECT_EQ(cookie_name_of(item), name) << item;

    const std::vector<std::string> items = {" a =1", "b", "c=deleted"};
    EXPECT_TRUE(has_cookie_named(items, "a"));
    EXPECT_TRUE(has_cookie_named(items, "b"));
    // Only the name counts here, so a deleted cookie is still found, unlike in a merge.
    EXPECT_TRUE(has_cookie_named(items, "c"));
    EXPECT_FALSE(has_cookie_named(items, "d"));
    EXPECT_FALSE(has_cookie_named({}, ""));
}

TEST(CookieTexts, ValueOfANamedCookieIsFoundAnywhereAndAsTheLastItem)
{
    // The value runs to the next semicolon or to the end of the text. A missing cookie and one
    // with an empty value both give an empty text.
    const TextCase cases[] = {
        {"a=1; _tb_token_=e5f6", "_tb_token_", "e5f6"},
        {"_tb_token_=e5f6; a=1", "_tb_token_", "e5f6"},
        {"_tb_token_=e5f6;", "_tb_token_", "e5f6"},
        {"a=1", "_tb_token_", ""},
        {"_tb_token_=", "_tb_token_", ""},
        {"", "sn", ""},
        // The marker also ends a longer name.
        {"csn=1; sn=2", "sn", "1"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(cookie_value(c.first, c.second), c.expected) << c.first << " / " << c.second;
}

TEST(CookieTexts, AccountIsTheDecodedShopNameOfSn)
{
    // Decoding comes before the cut at the first colon, so %3A, %3a and a plain colon all end the
    // shop's name: shop%3aclerk:two gives shop.
    const std::pair<std::string, std::string> cases[] = {
        {"_tb_token_=t; sn=%E9%9D%92%E7%A6%BE%E5%B0%8F%E5%BA%97%3A%E5%B0%8F%E9%9D%92",
         utf8_to_local("青禾小店")},
        {"sn=%E9%9D%92%E7%A6%BE%E5%B0%8F%E5%BA%97; a=1", utf8_to_local("青禾小店")},
        {"sn=shop:clerk", "shop"},
        {"sn=shop%3aclerk:two", "shop"},
        {"sn=shop", "shop"},
        {"sn=:clerk", ""},
        {"_tb_token_=t", ""},
    };
    for (const auto& [cookies, account] : cases)
        EXPECT_EQ(account_name(cookies), account) << cookies;
}

TEST(CookieTexts, IndexOfTextCountsFromOneAndFindsTheFirstEqualElement)
{
    const std::vector<std::string> list = {"a", "b", "a", ""};
    EXPECT_EQ(index_of_text(list, "a"), 1);
    EXPECT_EQ(index_of_text(list, "b"), 2);
    EXPECT_EQ(index_of_text(list, ""), 4);
    EXPECT_EQ(index_of_text(list, "A"), -1);
    EXPECT_EQ(index_of_text(list, "a "), -1);
    EXPECT_EQ(index_of_text({}, ""), -1);
}

TEST(CookieTexts, JoinDistinctKeepsTheFirstOfEachPart)
{
    // The separator is matched whole, so with "; " the text "a; a;a" has the two different parts
    // "a" and "a;a". An empty part counts like any other: "a,,a," splits into a, empty, a, empty
    // and keeps one of each.
    const TextCase cases[] = {
        {"a; b; a", "; ", "a; b"},    {"", "; ", ""},       {"a", "; ", "a"},
        {"a; ; b; ", "; ", "a; ; b"}, {"a,,a,", ",", "a,"}, {"b;a;b;a", ";", "b;a"},
        {"a; a;a", "; ", "a; a;a"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(join_distinct(c.first, c.second), c.expected) << c.first;
}

} // namespace
