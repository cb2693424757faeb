#pragma once

#include "session/cookie_jar.h"

#include <chrono>
#include <string>

// The longest cookie text a read gives, the terminating NUL of the store's buffer included; a
// longer text does not fit and the read gives nothing.
inline constexpr std::size_t kCookieBufferSize = 3000;

// The merged cookie text of "http://" + `domain`: the cookies without the HttpOnly ones, merged
// with all of them.
std::string
read_cookies(const CookieJar& jar, const std::string& domain,
             std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
