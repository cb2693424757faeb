#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Synchronous HTTP exchanges over libcurl, usable from any thread. The program's own stand-in for
// the platform's request component: no cookie engine, no content encoding, redirects followed.

// Time limits of every exchange. Connect and stall are the platform component's defaults; the
// overall limit ends a reply that trickles in too slowly to count as stalled.
struct HttpTimeouts
{
    long connect_timeout_ms = 60000;
    long stall_seconds = 30; // a transfer that moves no byte for this long fails
    long total_ms = 90000;   // the whole exchange, redirects included
};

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
    // A redirect sends the "cookie" header only to the request's own host (any scheme or port)
    // or to a host within this domain; anywhere else the session would leak.
    std::string cookie_domain;
    // False for a request that may change something at the other end (a coupon granted): it runs
    // to its reply, within the time limits, so that its outcome is known.
    bool abortable = true;
};

// The largest reply the program takes: far above any reply of the service (a page of visitors is a
// few kilobytes), small enough that reading one never holds the program for long.
inline constexpr std::size_t kMaxReplyBytes = 8 * 1024 * 1024;

// Why an exchange failed, as far as the program tells failures apart.
enum class HttpFailure
{
    none,
    unreachable,        // no connection: the host refused it or could not be found
    timed_out,          // no connection in time, a stalled transfer or the exchange's limit
    broken,             // the connection broke before the reply was whole
    too_large,          // the reply passed kMaxReplyBytes
    too_many_redirects, // more than kMaxRedirects
    aborted,            // ended by HttpExchanges::abort
    local,              // the request could not be made on this machine (out of memory)
};

// A Set-Cookie header of one reply, with the address that reply answered.
struct HttpSetCookie
{
    std::string url;
    std::string value; // the header's value as the server wrote it
};

// What one exchange came back with.
struct HttpResult
{
    std::string body;  // up to its first zero byte, whatever the status; empty on any failure
    long status = 0;   // of the final reply; 0 when none arrived
    std::string error; // why the exchange failed, as libcurl tells it; empty when it did not
    HttpFailure failure = HttpFailure::none;
    // The first bytes of a reply refused for being larger than kMaxReplyBytes.
    std::string refused_head;
    // The last exchange of the chain went to a host other than the request's own (any scheme or
    // port); set also when that exchange failed.
    bool ended_on_other_host = false;
    // The Set-Cookie headers of every reply of the chain in the order they came, the redirects'
    // included (also those that came before a failure); the exchange itself never sends them on.
    std::vector<HttpSetCookie> set_cookies;
    bool failed() const { return failure != HttpFailure::none; }
};

class WaitingTransfers;

// The exchanges of one client: their time limits, and those in flight, which an abort ends.
class HttpExchanges final
{
  public:
    explicit HttpExchanges(HttpTimeouts timeouts = {});
    ~HttpExchanges();
    HttpExchanges(const HttpExchanges&) = delete;
    HttpExchanges& operator=(const HttpExchanges&) = delete;

    const HttpTimeouts& timeouts() const { return m_timeouts; }

    // One exchange to its end, on the calling thread; any thread may call it.
    HttpResult exchange(const HttpRequest& request);
    // Fails every abortable exchange of these that is in flight right now, on any thread, as soon
    // as it notices (within milliseconds); exchanges started afterwards are not affected.
    void abort();

  private:
    const HttpTimeouts m_timeouts;
    // Raised by abort; an exchange that sees it differ from its start value fails.
    std::atomic<std::uint64_t> m_abort_generation{0};
    // The exchanges waiting right now, so that an abort can wake them.
    const std::unique_ptr<WaitingTransfers> m_waiting;
};
