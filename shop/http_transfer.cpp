#include "shop/http_transfer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

// The multi handles of one client's exchanges that are waiting right now, so that an abort can
// wake them.
class WaitingTransfers final
{
  public:
    void add(CURLM* multi)
    {
        std::lock_guard guard(m_lock);
        m_multis.insert(multi);
    }
    void remove(CURLM* multi)
    {
        std::lock_guard guard(m_lock);
        m_multis.erase(multi);
    }
    void wake_all()
    {
        std::lock_guard guard(m_lock);
        for (CURLM* multi : m_multis)
            curl_multi_wakeup(multi);
    }

  private:
    std::mutex m_lock;
    std::set<CURLM*> m_multis;
};

namespace {

struct CurlHandleDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct MultiHandleDeleter
{
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};

struct HeaderListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct UrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Keeps a multi handle among those an abort wakes while it may be waiting.
class InFlight final
{
  public:
    InFlight(WaitingTransfers& waiting, CURLM* multi) : m_waiting(waiting), m_multi(multi)
    {
        m_waiting.add(m_multi);
    }
    ~InFlight() { m_waiting.remove(m_multi); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

  private:
    WaitingTransfers& m_waiting;
    CURLM* m_multi;
};

bool append_line(HeaderList& list, const std::string& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown)
        return false;
    list.release();
    list.reset(grown);
    return true;
}

// A value with a line break could smuggle further headers into the request; it is cut there.
std::string single_line(const std::string& value)
{
    return value.substr(0, value.find_first_of("\r\n"));
}

// curl drops a header written "Name:" with nothing after it, so an empty value uses "Name;".
bool append_header(HeaderList& list, const std::string& name, const std::string& value)
{
    const std::string safe = single_line(value);
    return append_line(list, safe.empty() ? name + ";" : name + ": " + safe);
}

bool has_header(const HttpRequest& request, const char* name)
{
    return std::any_of(request.headers.begin(), request.headers.end(), [name](const auto& header) {
        return curl_strequal(header.first.c_str(), name);
    });
}

// Headers that curl would add on its own and the program never sends.
bool suppress_defaults(HeaderList& list, const HttpRequest& request)
{
    if (!has_header(request, "Accept") && !append_line(list, "Accept:"))
        return false;
    if (!request.post)
        return true;
    if (!has_header(request, "Content-Type") && !append_line(list, "Content-Type:"))
        return false;
    return append_line(list, "Expect:");
}

// The body of one reply as it arrives; a reply beyond the limit is refused once it passes it.
struct Body
{
    std::string text;
    bool too_large = false;
};

size_t collect_body(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<Body*>(target);
    if (body->text.size() + size * count > kMaxReplyBytes) {
        body->too_large = true;
        return 0;
    }
    body->text.append(data, size * count);
    return size * count;
}

// What an exchange watches for an abort: the generation it started in, and where the aborts of its
// client wake it.
struct AbortWatch
{
    // Null for an exchange that no abort ends.
    const std::atomic<std::uint64_t>* generation = nullptr;
    std::uint64_t start = 0;
    WaitingTransfers* waiting = nullptr;
};

bool aborted_since(const AbortWatch& watch)
{
    return watch.generation && watch.generation->load() != watch.start;
}

// Runs the transfer on a multi handle of its own so that an abort can wake it at once.
CURLcode perform_abortably(CURL* curl, const AbortWatch& generation)
{
    const std::unique_ptr<CURLM, MultiHandleDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    {
        const InFlight registered(*generation.waiting, multi.get());
        int running = 1;
        while (!aborted_since(generation)) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
                break;
            if (running == 0) {
                int queued = 0;
                if (const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
                    message && message->msg == CURLMSG_DONE)
                    result = message->data.result;
                break;
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }
    }
    curl_multi_remove_handle(multi.get(), curl);
    return result;
}

struct Reply
{
    long status = 0;
    std::string redirect_url; // absolute, as curl resolves the Location header
    Body body;
    std::vector<std::string> set_cookies;
};

// Keeps the value of every Set-Cookie header line of the reply.
size_t collect_header(char* data, size_t size, size_t count, void* target)
{
    constexpr std::string_view kName = "set-cookie:";
    const std::string_view line(data, size * count);
    if (line.size() > kName.size() && curl_strnequal(line.data(), kName.data(), kName.size())) {
        std::string_view value = line.substr(kName.size());
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t\r\n");
        if (first != std::string_view::npos && last != std::string_view::npos && last >= first)
            static_cast<Reply*>(target)->set_cookies.emplace_back(
                value.substr(first, last - first + 1));
    }
    return size * count;
}

// Why an exchange failed: its kind and libcurl's words for it.
struct ExchangeError
{
    HttpFailure kind = HttpFailure::none;
    std::string text;
};

HttpFailure failure_of(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpFailure::unreachable;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailure::timed_out;
    case CURLE_OUT_OF_MEMORY:
        return HttpFailure::local;
    default:
        return HttpFailure::broken;
    }
}

// One request without following redirects; why it failed, or nothing when it did not.
ExchangeError exchange_once(const HttpRequest& request, const HttpTimeouts& timeouts,
                            long time_left_ms, const AbortWatch& generation, Reply& reply)
{
    const std::unique_ptr<CURL, CurlHandleDeleter> handle(curl_easy_init());
    if (!handle)
        return {HttpFailure::local, "curl_easy_init failed"};
    CURL* curl = handle.get();

    HeaderList headers;
    for (const auto& [name, value] : request.headers) {
        if (!append_header(headers, name, value))
            return {HttpFailure::local, "out of memory"};
    }
    if (!suppress_defaults(headers, request))
        return {HttpFailure::local, "out of memory"};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connect_timeout_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, time_left_ms);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts.stall_seconds);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    const CURLcode code = perform_abortably(curl, generation);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    if (reply.body.too_large)
        return {HttpFailure::too_large,
                "reply larger than " + std::to_string(kMaxReplyBytes / (1024 * 1024)) + " MB"};
    if (code != CURLE_OK)
        return aborted_since(generation)
                   ? ExchangeError{HttpFailure::aborted, "aborted"}
                   : ExchangeError{failure_of(code), curl_easy_strerror(code)};
    const char* location = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        reply.redirect_url = location;
    return {};
}

std::string host_of(const std::string& url)
{
    const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    char* host = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return {};
    std::string text(host);
    curl_free(host);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool within_domain(const std::string& host, std::string domain)
{
    std::transform(domain.begin(), domain.end(), domain.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!domain.empty() && domain.front() == '.')
        domain.erase(0, 1);
    if (domain.empty() || host.empty())
        return false;
    return host == domain ||
           (host.size() > domain.size() &&
            host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
            host[host.size() - domain.size() - 1] == '.');
}

bool is_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The request that follows the redirect of `reply` to `hop`. As browsers do, a POST answered with
// 301, 302 or 303 becomes a GET. The session cookie of the first request goes wherever it belongs,
// also when an earlier hop left for a host where it did not.
HttpRequest redirected(const HttpRequest& first, const HttpRequest& hop,
                       const std::string& first_host, const Reply& reply)
{
    HttpRequest next = hop;
    next.url = reply.redirect_url;
    next.headers = first.headers;
    if (hop.post && reply.status != 307 && reply.status != 308) {
        next.post = false;
        next.body.clear();
    }
    const std::string host = host_of(next.url);
    if (host != first_host && !within_domain(host, first.cookie_domain)) {
        std::erase_if(next.headers, [](const auto& header) {
            return curl_strequal(header.first.c_str(), "cookie");
        });
    }
    return next;
}

// How many bytes of a refused reply are kept: enough for the error report, which keeps 64 KB of
// the reply converted to the local code page, to show that it was cut.
constexpr std::size_t kRefusedHeadBytes = 128 * 1024;

} // namespace

void http_global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpExchanges::HttpExchanges(HttpTimeouts timeouts)
    : m_timeouts(timeouts), m_waiting(std::make_unique<WaitingTransfers>())
{}

HttpExchanges::~HttpExchanges() = default;

HttpResult HttpExchanges::exchange(const HttpRequest& request)
{
    http_global_init();
    const AbortWatch generation{request.abortable ? &m_abort_generation : nullptr,
                                m_abort_generation.load(), m_waiting.get()};
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeouts.total_ms);
    const std::string first_host = host_of(request.url);

    HttpRequest hop = request;
    std::vector<HttpSetCookie> set_cookies;
    for (int redirects = 0;; ++redirects) {
        const auto time_left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - std::chrono::steady_clock::now())
                                   .count();
        HttpResult result;
        result.ended_on_other_host = host_of(hop.url) != first_host;
        result.set_cookies = std::move(set_cookies);
        if (time_left <= 0) {
            result.failure = HttpFailure::timed_out;
            result.error = "no reply within " + std::to_string(m_timeouts.total_ms) + " ms";
            return result;
        }
        Reply reply;
        ExchangeError error = exchange_once(hop, m_timeouts, time_left, generation, reply);
        result.failure = error.kind;
        result.error = std::move(error.text);
        result.status = reply.status;
        for (std::string& value : reply.set_cookies)
            result.set_cookies.push_back({hop.url, std::move(value)});
        if (reply.body.too_large)
            result.refused_head = reply.body.text.substr(0, kRefusedHeadBytes);
        if (result.failed())
            return result;
        if (!is_redirect(reply.status) || reply.redirect_url.empty()) {
            std::string& body = reply.body.text;
            if (const auto nul = body.find('\0'); nul != std::string::npos)
                body.resize(nul);
            result.body = std::move(body);
            return result;
        }
        if (redirects == kMaxRedirects) {
            result.failure = HttpFailure::too_many_redirects;
            result.error = "more than " + std::to_string(kMaxRedirects) + " redirects";
            return result;
        }
        set_cookies = std::move(result.set_cookies);
        hop = redirected(request, hop, first_host, reply);
    }
}

void HttpExchanges::abort()
{
    ++m_abort_generation;
    m_waiting->wake_all();
}
