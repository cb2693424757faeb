#include "shop/http_transfer.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

std::mutex timeouts_lock;
HttpTimeouts current_timeouts;

struct CurlHandleDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct HeaderListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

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

// Headers that curl would add on its own and the program never sends.
bool suppress_defaults(HeaderList& list, const HttpRequest& request)
{
    const auto named = [&](const char* name) {
        for (const auto& header : request.headers) {
            if (curl_strequal(header.first.c_str(), name))
                return true;
        }
        return false;
    };
    if (!named("Accept") && !append_line(list, "Accept:"))
        return false;
    if (!request.post)
        return true;
    if (!named("Content-Type") && !append_line(list, "Content-Type:"))
        return false;
    return append_line(list, "Expect:");
}

size_t collect_body(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

} // namespace

HttpTimeouts http_timeouts()
{
    std::lock_guard guard(timeouts_lock);
    return current_timeouts;
}

void set_http_timeouts(HttpTimeouts timeouts)
{
    std::lock_guard guard(timeouts_lock);
    current_timeouts = timeouts;
}

void http_global_init()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string http_exchange(const HttpRequest& request)
{
    http_global_init();
    const std::unique_ptr<CURL, CurlHandleDeleter> handle(curl_easy_init());
    if (!handle)
        return {};
    CURL* curl = handle.get();

    HeaderList headers;
    for (const auto& [name, value] : request.headers) {
        if (!append_header(headers, name, value))
            return {};
    }
    if (!suppress_defaults(headers, request))
        return {};

    const HttpTimeouts timeouts = http_timeouts();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connect_timeout_ms);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeouts.stall_seconds);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }
    if (curl_easy_perform(curl) != CURLE_OK)
        return {};
    if (const auto nul = body.find('\0'); nul != std::string::npos)
        body.resize(nul);
    return body;
}
