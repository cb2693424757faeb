/*
 * Checks that searches in code page 936 text match only whole characters, although a trail byte
 * may equal an ASCII character such as "[". Offsets here are zero-based byte offsets, with npos
 * for no match.
 */
#include "text/code_page.h"
#include "text/local_search.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr auto npos = std::string_view::npos;

// 嘯 is 87 5B and 塢 is 89 5D in code page 936: their trail bytes are "[" and "]".
const std::string kXiao = "\x87\x5B";
const std::string kWu = "\x89\x5D";

TEST(LocalSearch, FindsOnlyAtCharacterBoundaries)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string needle;
        std::size_t first;
        std::size_t last;
    };
    // In the second row the bytes are 89 5D 5D 89 5D 5D: the brackets at 1 and 4 are trail bytes,
    // so the first match is 2 and the last 5. The needle 5B 89 does occur at byte 1 of its text,
    // but starts inside a character and must not match.
    const Case cases[] = {
        {"trail bracket is not a bracket", kXiao + "[a]" + kWu, "[", 2, 2},
        {"trail close bracket is not one", kWu + "]" + kWu + "]", "]", 2, 5},
        {"only trail bytes", kXiao + kWu, "[", npos, npos},
        {"a character as the needle", "a" + kXiao + kXiao, kXiao, 1, 3},
        {"a needle that would split characters", kXiao + kWu, "\x5B\x89", npos, npos},
        {"absent", "abc", "x", npos, npos},
        {"needle longer than the text", "ab", "abc", npos, npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_local(c.text, c.needle), c.first);
        EXPECT_EQ(rfind_local(c.text, c.needle), c.last);
        EXPECT_EQ(contains_local(c.text, c.needle), c.first != npos);
    }
}

TEST(LocalSearch, StartsAndBoundaries)
{
    // The bytes are 5B 87 5B 5B, so a search from 1 passes over the trail byte at 2 and finds 3.
    const std::string text = "[" + kXiao + "[";
    EXPECT_EQ(find_local(text, "["), 0u);
    EXPECT_EQ(find_local(text, "[", 1), 3u);
    EXPECT_EQ(find_local(text, "A", 0, true), npos);
    EXPECT_EQ(find_local("xA", "a", 0, true), 1u);
    EXPECT_EQ(char_boundary_from(text, 2), 3u) << "inside 嘯 moves on to the next character";
    EXPECT_EQ(char_boundary_from(text, 1), 1u);
    // An offset beyond the end comes back as the length, 4.
    EXPECT_EQ(char_boundary_from(text, 9), 4u);
}

} // namespace
