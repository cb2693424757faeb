#pragma once

#include <string>
#include <utility>
#include <vector>

// One synchronous HTTP exchange over libcurl, usable from any thread. The program's own stand-in
// for the platform's request component: no cookie engine, no content encoding, redirects followed.

// Time limits of every exchange. Connect and stall are the platform component's defaults; the
// overall limit ends a reply that trickles in too slowly to count as stalled.
struct HttpTimeouts
{
    long connect_timeout_ms = 60000;
    long stall_seconds = 30; // a transfer that moves no byte for this long fails
    long total_ms = 90000;   // the whole exchange, redirects included
};

HttpTimeouts http_timeouts();
void set_http_timeouts(HttpTimeouts timeouts);

// Initialises libcurl for the process; the application calls it at start-up. Idempotent.
void http_global_init();

// Redirects followed per exchange; one more fails the exchange.
inline constexpr int kMaxRedirects = 10;

struct HttpRequest
{
    bool post = false;
    std::string url;
    // Sent exactly as given, in order; nothing else is added but what HTTP itself needs.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body; // sent only with POST
    // A redirect keeps the "cookie" header only on the request's own host (any scheme or port)
    // or on a host within this domain; anywhere else the session would leak.
    std::string cookie_domain;
};

// The response body up to its first zero byte, whatever the status; the empty text on any failure.
std::string http_exchange(const HttpRequest& request);

// Fails every exchange that is in flight right now, on any thread, as soon as it notices
// (within milliseconds); exchanges started afterwards are not affected.
void abort_http_exchanges();
