#pragma once

#include "session/cookie_jar.h"

#include <chrono>

class ShopClient;

// The session kept alive without a browser: the seller page loaded over the shop's own HTTP with
// the jar's cookies for it (HttpOnly ones included), and every cookie its replies set or delete
// applied to the jar, each for the address of the reply that carried it. A load that gets no reply
// changes nothing. Waits for the page: the program calls it off the window thread. True when the
// page answered with a success status.
bool renew_over_http(CookieJar& jar, const ShopClient& client,
                     std::chrono::system_clock::time_point now);
