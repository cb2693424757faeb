/*
 * Checks which cookies a jar gives out for an address, how it replaces and removes them, and how
 * read_cookies makes one text of two reads. The tests fill their jars through the cookie helper,
 * which leaves flags and expiry at their defaults. Expiry is judged against the fixed kNow handed
 * to each read, so no result depends on the real time.
 */
#include "session/cookie_jar.h"
#include "session/read_cookies.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

const Clock::time_point kNow = Clock::time_point(std::chrono::hours(400000));

StoredCookie cookie(std::string name, std::string value, std::string domain, std::string path = "/")
{
    StoredCookie made;
    made.name = std::move(name);
    made.value = std::move(value);
    made.domain = std::move(domain);
    made.path = std::move(path);
    return made;
}

// A domain without a leading dot is for that host alone, one with a dot also for the hosts below
// it: shop.example.com gets both h and d, a.shop.example.com only d of the two.
CookieJar sample_jar()
{
    CookieJar jar;
    jar.store(cookie("h", "1", "shop.example.com"));
    jar.store(cookie("d", "2", ".example.com"));
    jar.store(cookie("p", "3", ".example.com", "/admin"));
    StoredCookie http_only = cookie("t", "4", ".example.com");
    http_only.http_only = true;
    jar.store(http_only);
    StoredCookie secure = cookie("s", "5", ".example.com");
    secure.secure = true;
    jar.store(secure);
    StoredCookie expired = cookie("e", "6", ".example.com");
    expired.expires = kNow - 1s;
    jar.store(expired);
    StoredCookie lasting = cookie("f", "7", ".example.com");
    lasting.expires = kNow + 1h;
    jar.store(lasting);
    jar.store(cookie("i", "8", "127.0.0.1"));
    // The host example.com ends in the letters xample.com, but not after a dot; a match on letters
    // alone would let x=9 into the results.
    jar.store(cookie("x", "9", ".xample.com"));
    return jar;
}

struct JarCase
{
    const char* url;
    bool with_http_only;
    const char* expected;
};

TEST(CookieJar, SendsWhatABrowserSendsForTheAddress)
{
    // The order of the expected text counts too: a longer path comes first, then the order of
    // storing, so /admin/coupons gives p=3 before d=2 although d was stored earlier.
    // /administrator only begins with the letters of /admin and gets no p.
    const JarCase cases[] = {
        {"http://example.com", false, "d=2; f=7"},
        {"http://example.com", true, "d=2; t=4; f=7"},
        {"http://EXAMPLE.com/", true, "d=2; t=4; f=7"},
        {"http://shop.example.com", false, "h=1; d=2; f=7"},
        {"http://a.shop.example.com", false, "d=2; f=7"},
        {"http://notexample.com", true, ""},
        {"http://example.com.cn", true, ""},
        {"http://example.com/admin", false, "p=3; d=2; f=7"},
        {"http://example.com/admin/coupons?x=1", false, "p=3; d=2; f=7"},
        {"http://example.com/administrator", false, "d=2; f=7"},
        {"https://example.com", true, "d=2; t=4; s=5; f=7"},
        {"http://127.0.0.1", false, "i=8"},
        {"http://127.0.0.1:8080/seller_admin.htm", false, "i=8"},
        {"http://127.0.0.2", false, ""},
    };
    const CookieJar jar = sample_jar();
    for (const JarCase& c : cases)
        EXPECT_EQ(jar.cookie_text(c.url, c.with_http_only, kNow), c.expected) << c.url;
}

TEST(CookieJar, ACookieOfTheSameNameDomainAndPathIsReplacedAndRemoved)
{
    CookieJar jar;
    jar.store(cookie("a", "1", ".example.com"));
    jar.store(cookie("b", "2", ".example.com"));
    // Case in the domain does not count but the leading dot does: this line turns a=1 into a=3 in
    // its old place, while the next one adds a third cookie.
    jar.store(cookie("a", "3", ".EXAMPLE.com"));
    jar.store(cookie("a", "4", "example.com"));
    EXPECT_EQ(jar.size(), 3u);
    EXPECT_EQ(jar.cookie_text("http://example.com", true, kNow), "a=3; b=2; a=4");
    // The value plays no part in removing, so this takes away a=3. The path does: no b is stored
    // under /other, and b=2 stays.
    jar.remove(cookie("a", "", ".example.com"));
    jar.remove(cookie("b", "", ".example.com", "/other"));
    EXPECT_EQ(jar.cookie_text("http://example.com", true, kNow), "b=2; a=4");
}

TEST(ReadCookies, MergesTheReadsWithAndWithoutHttpOnly)
{
    const CookieJar jar = sample_jar();
    EXPECT_EQ(read_cookies(jar, "example.com", kNow), "d=2; t=4; f=7");
    EXPECT_EQ(read_cookies(jar, "127.0.0.1", kNow), "i=8");
    EXPECT_EQ(read_cookies(jar, "other.com", kNow), "");
}

TEST(ReadCookies, AReadThatDoesNotFitItsBufferGivesNothing)
{
    struct SizeCase
    {
        std::size_t plain_value;
        std::size_t http_only_value;
        std::string expected_start;
        std::size_t expected_size;
    };
    // "a=" + value, "; ", "b=" + value: a read of 2999 characters still fits with its NUL.
    const SizeCase cases[] = {
        {1, 2992, "a=x; b=", 2999},
        {1, 2993, "a=x", 3},
        {2995, 1, "a=", 2997},
        {2998, 1, "", 0},
    };
    for (const SizeCase& c : cases) {
        CookieJar jar;
        jar.store(cookie("a", std::string(c.plain_value, 'x'), "127.0.0.1"));
        StoredCookie http_only = cookie("b", std::string(c.http_only_value, 'y'), "127.0.0.1");
        http_only.http_only = true;
        jar.store(http_only);
        const std::string text = read_cookies(jar, "127.0.0.1", kNow);
        EXPECT_EQ(text.size(), c.expected_size) << c.plain_value << "/" << c.http_only_value;
        EXPECT_EQ(text.substr(0, c.expected_start.size()), c.expected_start);
    }
}

} // namespace
