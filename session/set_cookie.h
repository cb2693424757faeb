#pragma once

#include "session/cookie_jar.h"

#include <chrono>
#include <optional>
#include <string>

// A reply's Set-Cookie header applied to the program's cookie jar as a browser applies it, so
// that the cookies the program keeps stay what the marketplace last set.

// What one Set-Cookie header did to the jar.
enum class SetCookieOutcome
{
    stored,  // added, or replaced the cookie of the same name, domain and path
    removed, // its expiry had passed: the cookie of the same name, domain and path is gone
    ignored, // not a cookie, or one that the reply's host may not set
};

// Applies one Set-Cookie header value that the reply from `reply_url` carried, at `now`. No
// "Domain" makes a cookie for the reply's host alone; a "Domain" that the host lies outside of is
// refused. "Max-Age" wins over "Expires"; either is cut to 400 days, as browsers cut them.
SetCookieOutcome apply_set_cookie(CookieJar& jar, const std::string& header_value,
                                  const std::string& reply_url,
                                  std::chrono::system_clock::time_point now);

// The moment an "Expires" attribute names, read as browsers read it: the forms servers write
// (RFC 1123 "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT", asctime
// "Sun Nov  6 08:49:37 1994") and their looser kin; always UTC. Nothing for a text that names no
// real moment.
std::optional<std::chrono::sys_seconds> parse_cookie_date(const std::string& text);
