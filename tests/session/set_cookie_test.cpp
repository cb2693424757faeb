#include "session/cookie_jar.h"
#include "session/set_cookie.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Wednesday, 19 August 2015, 16:00:00 UTC.
const system_clock::time_point kNow = system_clock::time_point(hours(400000));
const char* const kPage = "http://shop.example.com/admin/page.htm";

// The jar as one text: "name=value domain path [s][h] expiry" for each cookie, the expiry in
// seconds from kNow or "session".
std::string described(const CookieJar& jar)
{
    std::string text;
    for (const StoredCookie& cookie : jar.cookies()) {
        if (!text.empty())
            text += " | ";
        text += cookie.name + "=" + cookie.value + " " + cookie.domain + " " + cookie.path + " ";
        text += cookie.secure ? "s" : "";
        text += cookie.http_only ? "h" : "";
        text += cookie.expires
                    ? std::to_string(duration_cast<seconds>(*cookie.expires - kNow).count())
                    : std::string("session");
    }
    return text;
}

struct SetCookieCase
{
    const char* header;
    const char* reply_url;
    SetCookieOutcome outcome;
    const char* jar; // as described() gives it
};

TEST(SetCookie, StoresTheCookieAsABrowserDoes)
{
    const SetCookieCase cases[] = {
        {"a=1", kPage, SetCookieOutcome::stored, "a=1 shop.example.com /admin session"},
        {"a=", kPage, SetCookieOutcome::stored, "a= shop.example.com /admin session"},
        {" a = 1 2 ;", kPage, SetCookieOutcome::stored, "a=1 2 shop.example.com /admin session"},
        {"a=\"x y\"", kPage, SetCookieOutcome::stored, "a=\"x y\" shop.example.com /admin session"},
        {"a=b=c", kPage, SetCookieOutcome::stored, "a=b=c shop.example.com /admin session"},
        {"a=deleted; Max-Age=60", kPage, SetCookieOutcome::stored,
         "a=deleted shop.example.com /admin 60"},
        // Host-only and domain cookies.
        {"a=1; Domain=example.com", kPage, SetCookieOutcome::stored,
         "a=1 .example.com /admin session"},
        {"a=1; Domain=.Example.COM", kPage, SetCookieOutcome::stored,
         "a=1 .example.com /admin session"},
        {"a=1; Domain=shop.example.com", kPage, SetCookieOutcome::stored,
         "a=1 .shop.example.com /admin session"},
        {"a=1; Domain=", kPage, SetCookieOutcome::stored, "a=1 shop.example.com /admin session"},
        {"a=1; Domain=other.com", kPage, SetCookieOutcome::ignored, ""},
        {"a=1; Domain=xample.com", kPage, SetCookieOutcome::ignored, ""},
        {"a=1; Domain=a.shop.example.com", kPage, SetCookieOutcome::ignored, ""},
        {"a=1; Domain=com", kPage, SetCookieOutcome::ignored, ""},
        {"a=1; Domain=127.0.0.1", "http://127.0.0.1:8080/", SetCookieOutcome::stored,
         "a=1 127.0.0.1 / session"},
        {"a=1; Domain=0.0.1", "http://127.0.0.1:8080/", SetCookieOutcome::ignored, ""},
        // Paths.
        {"a=1; Path=/", kPage, SetCookieOutcome::stored, "a=1 shop.example.com / session"},
        {"a=1; Path=/x/y", kPage, SetCookieOutcome::stored, "a=1 shop.example.com /x/y session"},
        {"a=1; Path=x", kPage, SetCookieOutcome::stored, "a=1 shop.example.com /admin session"},
        {"a=1; Path=", kPage, SetCookieOutcome::stored, "a=1 shop.example.com /admin session"},
        {"a=1", "http://shop.example.com/page.htm", SetCookieOutcome::stored,
         "a=1 shop.example.com / session"},
        {"a=1", "http://shop.example.com", SetCookieOutcome::stored,
         "a=1 shop.example.com / session"},
        {"a=1", "http://shop.example.com/a/b/?c=/d", SetCookieOutcome::stored,
         "a=1 shop.example.com /a/b session"},
        // Lifetimes.
        {"a=1; Max-Age=60", kPage, SetCookieOutcome::stored, "a=1 shop.example.com /admin 60"},
        {"a=1; Expires=Thu, 20 Aug 2015 16:00:00 GMT", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin 86400"},
        {"a=1; Expires=Thursday, 20-Aug-15 16:00:01 GMT", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin 86401"},
        {"a=1; Expires=Thu Aug 20 16:00:02 2015", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin 86402"},
        {"a=1; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:00 GMT", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin 60"},
        {"a=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=60", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin 60"},
        {"a=1; Expires=soon", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin session"},
        {"a=1; Max-Age=1e3", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin session"},
        {"a=1; Max-Age=99999999999999", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin 34560000"},
        {"a=1; Expires=Fri, 31 Dec 9999 23:59:59 GMT", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin 34560000"},
        // Flags, and attribute names in any case.
        {"a=1; Secure; HttpOnly", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin shsession"},
        {"a=1; sEcUrE; HTTPONLY; MAX-AGE=5; pAtH=/p; DoMaIn=EXAMPLE.com", kPage,
         SetCookieOutcome::stored, "a=1 .example.com /p sh5"},
        {"a=1; Unknown=2; Priority=High", kPage, SetCookieOutcome::stored,
         "a=1 shop.example.com /admin session"},
        // Not cookies.
        {"novalue", kPage, SetCookieOutcome::ignored, ""},
        {"novalue; a=1", kPage, SetCookieOutcome::ignored, ""},
        {"=1", kPage, SetCookieOutcome::ignored, ""},
        {" =1; Path=/", kPage, SetCookieOutcome::ignored, ""},
        {"", kPage, SetCookieOutcome::ignored, ""},
        {"a=1\r\nX-Other: 2", kPage, SetCookieOutcome::ignored, ""},
    };
    for (const SetCookieCase& c : cases) {
        CookieJar jar;
        EXPECT_EQ(apply_set_cookie(jar, c.header, c.reply_url, kNow), c.outcome) << c.header;
        EXPECT_EQ(described(jar), c.jar) << c.header;
    }
}

TEST(SetCookie, APastExpiryRemovesTheCookieOfTheSameNameDomainAndPath)
{
    const SetCookieCase cases[] = {
        {"t=x; Max-Age=0", kPage, SetCookieOutcome::removed, "t=2 .example.com / session"},
        {"t=x; Max-Age=-5; Path=/admin", kPage, SetCookieOutcome::removed,
         "t=2 .example.com / session"},
        {"t=deleted; Path=/admin; Expires=Thu, 01 Jan 1970 00:00:00 GMT", kPage,
         SetCookieOutcome::removed, "t=2 .example.com / session"},
        {"t=x; Expires=Tue, 18 Aug 2015 16:00:00 GMT; Domain=example.com; Path=/", kPage,
         SetCookieOutcome::removed, "t=1 shop.example.com /admin session"},
        // Another path or domain: the stored ones stay.
        {"t=x; Max-Age=0; Path=/other", kPage, SetCookieOutcome::removed,
         "t=1 shop.example.com /admin session | t=2 .example.com / session"},
        {"t=x; Max-Age=0; Domain=shop.example.com", kPage, SetCookieOutcome::removed,
         "t=1 shop.example.com /admin session | t=2 .example.com / session"},
        // A later cookie of the same name, domain and path takes the place of the first.
        {"t=3; Max-Age=60", kPage, SetCookieOutcome::stored,
         "t=3 shop.example.com /admin 60 | t=2 .example.com / session"},
    };
    for (const SetCookieCase& c : cases) {
        CookieJar jar;
        ASSERT_EQ(apply_set_cookie(jar, "t=1", kPage, kNow), SetCookieOutcome::stored);
        ASSERT_EQ(apply_set_cookie(jar, "t=2; Domain=example.com; Path=/", kPage, kNow),
                  SetCookieOutcome::stored);
        EXPECT_EQ(apply_set_cookie(jar, c.header, c.reply_url, kNow), c.outcome) << c.header;
        EXPECT_EQ(described(jar), c.jar) << c.header;
    }
}

TEST(SetCookie, AStoredCookieIsSentWhereABrowserSendsIt)
{
    CookieJar jar;
    apply_set_cookie(jar, "host=1", "http://shop.example.com/", kNow);
    apply_set_cookie(jar, "wide=2; Domain=example.com", "http://shop.example.com/", kNow);
    apply_set_cookie(jar, "token=3; HttpOnly", "http://shop.example.com/", kNow);
    EXPECT_EQ(jar.cookie_text("http://shop.example.com/x", true, kNow), "host=1; wide=2; token=3");
    EXPECT_EQ(jar.cookie_text("http://shop.example.com/x", false, kNow), "host=1; wide=2");
    EXPECT_EQ(jar.cookie_text("http://other.example.com/", true, kNow), "wide=2");
    EXPECT_EQ(jar.cookie_text("http://example.com/", true, kNow), "wide=2");
}

struct DateCase
{
    const char* text;
    std::optional<sys_seconds> moment;
};

TEST(SetCookie, ReadsTheDateFormsServersWrite)
{
    const sys_seconds nov_6_1994 = sys_days(1994y / November / 6) + 8h + 49min + 37s;
    const DateCase cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", nov_6_1994},
        {"Sunday, 06-Nov-94 08:49:37 GMT", nov_6_1994},
        {"Sun Nov  6 08:49:37 1994", nov_6_1994},
        {"sun, 6 nov 1994 8:49:37 gmt", nov_6_1994},
        {"06 November 1994 08:49:37", nov_6_1994},
        {"Thu, 01-Jan-1970 00:00:00 GMT", sys_seconds(0s)},
        {"Wed, 01 Mar 2069 00:00:00 GMT", sys_days(2069y / March / 1)},
        {"Wed, 01 Mar 69 00:00:00 GMT", sys_days(2069y / March / 1)},
        {"Sat, 01 Mar 70 00:00:00 GMT", sys_days(1970y / March / 1)},
        {"Thu, 29 Feb 2024 23:59:59 GMT", sys_days(2024y / February / 29) + 23h + 59min + 59s},
        {"Fri, 30 Feb 2024 00:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:60:00 GMT", std::nullopt},
        {"Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1600 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 GMT", std::nullopt},
        {"Sun, 06 Xyz 1994 08:49:37 GMT", std::nullopt},
        {"08:49:37", std::nullopt},
        {"", std::nullopt},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(parse_cookie_date(c.text), c.moment) << c.text;
}

TEST(CookieJar, GivesReplacesAndPurgesWhatItHolds)
{
    StoredCookie lasting{"a", "1", ".example.com", "/", false, false, kNow + 1h};
    StoredCookie ended{"b", "2", "example.com", "/", true, true, kNow};
    StoredCookie session{"c", "3", "example.com", "/x", false, false, std::nullopt};
    StoredCookie later_a{"a", "4", ".example.com", "/", false, false, kNow + 2h};
    CookieJar jar;
    jar.store(StoredCookie{"old", "0", "example.com", "/", false, false, std::nullopt});
    jar.replace_all({lasting, ended, session, later_a});
    EXPECT_EQ(jar.cookies(), (std::vector<StoredCookie>{later_a, ended, session}));
    jar.purge_expired(kNow);
    EXPECT_EQ(jar.cookies(), (std::vector<StoredCookie>{later_a, session}));
    jar.purge_expired(kNow + 3h);
    EXPECT_EQ(jar.cookies(), (std::vector<StoredCookie>{session}));
}

} // namespace
