/*
 * Reads the jar twice for one address and merges the texts; where both hold a name, the read with
 * HttpOnly cookies wins.
 */
#include "session/read_cookies.h"

#include "session/cookie_texts.h"

namespace {

std::string read_into_buffer(const CookieJar& jar, const std::string& address, bool with_http_only,
                             std::chrono::system_clock::time_point now)
{
    std::string text = jar.cookie_text(address, with_http_only, now);
    // 2999 bytes still fit, 3000 give an empty text. Each read is checked by itself.
    return text.size() < kCookieBufferSize ? text : std::string();
}

} // namespace

std::string read_cookies(const CookieJar& jar, const std::string& domain,
                         std::chrono::system_clock::time_point now)
{
    const std::string address = "http://" + domain;
    return merge_cookie_texts(read_into_buffer(jar, address, false, now),
                              read_into_buffer(jar, address, true, now));
}
