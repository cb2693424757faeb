#pragma once

#include <string>
#include <utility>
#include <vector>

// One synchronous HTTP exchange over libcurl, usable from any thread. The program's own stand-in
// for the platform's request component: no cookie engine, no content encoding, redirects followed.

// Time limits of every exchange; the defaults are those of the platform's request component.
struct HttpTimeouts
{
    long connect_timeout_ms = 60000;
    long stall_seconds = 30; // a transfer that moves no byte for this long fails
};

HttpTimeouts http_timeouts();
void set_http_timeouts(HttpTimeouts timeouts);

// Initialises libcurl for the process; the application calls it at start-up. Idempotent.
void http_global_init();

struct HttpRequest
{
    bool post = false;
    std::string url;
    // Sent exactly as given, in order; nothing else is added but what HTTP itself needs.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // sent only with POST
};

// The response body up to its first zero byte, whatever the status; the empty text on any failure.
std::string http_exchange(const HttpRequest& request);
