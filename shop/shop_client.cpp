#include "shop/shop_client.h"

#include "engine/local_clock.h"
#include "engine/window_events.h"
#include "shop/error_report.h"
#include "shop/response_parsers.h"
#include "shop/session_state.h"
#include "shop/visitor_list.h"
#include "text/code_page.h"
#include "text/url_coding.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

const char* const kServiceUserAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0)";
const char* const kGenericUserAgent =
    "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0; .NET CLR 2.0.50727; msn "
    "OptimizedIE8;ZHCN)";

// The failure of a reply that arrived but does not hold what the call asked for.
ShopFailure unexpected_reply(const HttpResult& reply, const char* missing)
{
    // With status 200 and no coupon list, the detail reads "HTTP 200, no coupon list in the
    // reply".
    return {ShopFailureKind::unexpected_reply, reply.status,
            "HTTP " + std::to_string(reply.status) + ", " + missing};
}

// The value a reply's text gives, or why it gives none: the exchange's own failure first (read
// from the reply as it came, before any conversion), then `parsed` having found nothing.
template <typename T>
ShopResult<T> outcome_of(const HttpResult& reply, std::optional<T> parsed, const char* missing)
{
    // A value parsed from a failed exchange is dropped here, so a readable message does not turn
    // an error status into a success.
    if (auto failure = exchange_failure(reply))
        return std::move(*failure);
    // Only nullopt is a failure; an empty list is a value and passes.
    if (!parsed)
        return unexpected_reply(reply, missing);
    return std::move(*parsed);
}

// Operations call this before they judge the reply, so the caller gets the text of a failed call
// too.
void store(std::string* response, const std::string& text)
{
    if (response)
        *response = text;
}

// Strips spaces only, so tabs and line breaks stay. For "  a b " the first non-space is at 2 and
// the last at 4, which gives the 3 characters "a b".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A whole number of days from a text typed by the user; what does not start with a number is 0.
// The range is bounded so that the date arithmetic stays within the calendar's years.
int days_from_text(const std::string& text)
{
    // Ten million days are about 27,379 years, so a start in the 2000s ends near the year 29,400,
    // below the 32,767 that a chrono year can hold.
    constexpr double kLimit = 10'000'000;
    const double value = std::strtod(text.c_str(), nullptr);
    // strtod reads "nan" as a number, clamp would let it through, and converting it to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Clamping comes before the cast, since a double outside int's range must not be converted:
    // "1e99" gives 10000000. The cast drops the fraction, so "7.9" gives 7.
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// Month and day carry no leading zero: 5 March 2024 becomes 2024-3-5.
std::string date_text(std::chrono::year_month_day date)
{
    return std::to_string(static_cast<int>(date.year())) + "-" +
           std::to_string(static_cast<unsigned>(date.month())) + "-" +
           std::to_string(static_cast<unsigned>(date.day()));
}

std::string coupon_form(const std::string& name, const std::string& start_fee,
                        const std::string& discount, const std::string& quantity,
                        const std::string& validity_days)
{
    using namespace std::chrono;
    const LocalDateTime now = local_now();
    // The local date is used as a plain day number, with no time zone conversion. Adding days
    // carries over month ends: 2024-2-28 plus 3 is 2024-3-2.
    const sys_days start = year{now.year} / now.month / now.day;
    const sys_days end = start + days{days_from_text(validity_days)};
    return "classification=live&promotion_type=3&discount=" + encode_query_value(discount) +
           "&startFee=" + encode_query_value(start_fee) + "&num=" + encode_query_value(quantity) +
           "&startTime=" + encode_query_value(date_text(year_month_day{start})) +
           "&endTime=" + encode_query_value(date_text(year_month_day{end})) +
           "&name=" + url_encode(name, false, true);
}

} // namespace

ShopClient::ShopClient(const SessionState& session, ShopSettings settings, WindowEvents& events,
                       HttpTimeouts timeouts)
    : m_session(session), m_settings(std::move(settings)), m_events(events), m_exchanges(timeouts)
{}

HttpResult ShopClient::call_service(const std::string& path_and_query, const std::string& cookie,
                                    const std::string* form, ServiceCall call) const
{
    HttpRequest request;
    request.post = form != nullptr;
    request.url = m_settings.traffic_service_base + path_and_query;
    request.headers = {{"cookie", cookie}, {"User-Agent", kServiceUserAgent}};
    request.cookie_domain = m_settings.cookie_domain;
    request.abortable = call == ServiceCall::reads;
    if (form)
        request.body = *form;
    m_events.process_events();
    return m_exchanges.exchange(request);
}

// Sends the page number as given; fetch_visitor_page turns 0 into 1 beforehand.
HttpResult ShopClient::visitor_page_exchange(int page, const std::string& cookie) const
{
    const std::string page_text = encode_query_value(std::to_string(page));
    return call_service("/rest/uvinfo?page=" + page_text + "&sid=0", cookie);
}

std::string ShopClient::request(const std::string& url, int method, const std::string& body,
                                const std::string& cookie, const std::string& /*reserved*/,
                                int response_mode) const
{
    HttpRequest request;
    request.post = method == 1;
    request.url = trimmed(url);
    request.headers = {{"Accept", "*/*"},
                       {"Accept-Language", "zh-cn"},
                       {"User-Agent", kGenericUserAgent},
                       {"Content-Type", "application/x-www-form-urlencoded"},
                       {"Cookie", trimmed(cookie)}};
    if (request.post)
        request.body = body;
    const std::string raw = m_exchanges.exchange(request).body;
    return response_mode == 1 ? utf8_to_local(raw) : raw;
}

ShopResult<std::vector<CouponRecord>> ShopClient::fetch_coupons(std::string* cookie,
                                                                std::string* response) const
{
    const std::string sent_cookie = cookie_to_send(cookie);
    const HttpResult reply = call_service(
        "/rest/coupon-toolkit/livecoupons?limit=5&offset=0&r=0.707" + millis_timestamp(false),
        sent_cookie);
    store(response, utf8_to_local(reply.body));
    return outcome_of(reply, parse_coupons(reply.body), "no coupon list in the reply");
}

ShopResult<std::string> ShopClient::send_coupon(const std::string& coupon_id,
                                                const std::string& visitor, std::string* cookie,
                                                std::string* response) const
{
    const std::string sent_cookie = cookie_to_send(cookie);
    const HttpResult reply =
        call_service("/rest/coupon-toolkit/sendlive?id=" + encode_query_value(coupon_id) +
                         "&uv=" + encode_query_value(visitor),
                     sent_cookie, nullptr, ServiceCall::changes);
    store(response, utf8_to_local(reply.body));
    return outcome_of(reply, parse_message(reply.body), "no message in the reply");
}

ShopResult<std::string> ShopClient::cancel_coupon(const std::string& coupon_id, std::string* cookie,
                                                  std::string* response) const
{
    const std::string sent_cookie = cookie_to_send(cookie);
    const HttpResult reply =
        call_service("/rest/coupon-toolkit/cancellivecoupon?id=" + encode_query_value(coupon_id),
                     sent_cookie, nullptr, ServiceCall::changes);
    const std::string text = url_decode(reply.body);
    store(response, utf8_to_local(text));
    return outcome_of(reply, parse_message(text), "no message in the reply");
}

ShopResult<std::string> ShopClient::add_coupon(const std::string& name,
                                               const std::string& start_fee,
                                               const std::string& discount,
                                               const std::string& quantity,
                                               const std::string& validity_days,
                                               std::string* cookie, std::string* response) const
{
    const std::string form = coupon_form(name, start_fee, discount, quantity, validity_days);
    const std::string sent_cookie = cookie_to_send(cookie);
    const HttpResult reply =
        call_service("/rest/coupon-toolkit/add", sent_cookie, &form, ServiceCall::changes);
    store(response, utf8_to_local(reply.body));
    return outcome_of(reply, parse_message(reply.body), "no message in the reply");
}

ShopResult<VisitorCount> ShopClient::fetch_visitor_count(std::string* cookie,
                                                         std::string* response) const
{
    const HttpResult reply = visitor_page_exchange(1, cookie_to_send(cookie));
    const auto count = parse_visitor_count(reply.body);
    // The rewritten reply only for whoever reads it: the caller, or the report of a failure.
    const auto failure = exchange_failure(reply);
    const bool failed = failure || !count;
    const std::string rewritten =
        response || failed ? rewrite_list_brackets(reply.body) : std::string();
    store(response, rewritten);
    if (failed) {
        ShopFailure why =
            failure ? *failure : unexpected_reply(reply, "no visitor list in the reply");
        // A reply refused for its size leaves its beginning, as a reply that was read would; a
        // request that got no reply leaves why.
        const std::string report = !reply.refused_head.empty() ? utf8_to_local(reply.refused_head)
                                   : reply.failed()            ? why.detail
                                                               : rewritten;
        // On the count's own thread: opening a file can wait on a busy disk.
        write_error_report(m_settings, report);
        return why;
    }
    VisitorCount counted;
    counted.total = std::min(*count, kMaxVisitorTotal);
    counted.bounded = counted.total < *count;
    counted.page_count = page_count_for(counted.total);
    return counted;
}

// The cookie an operation sends: the caller's text, or the session's when that is left out or
// empty; the caller's variable then receives the session's text.
std::string ShopClient::cookie_to_send(std::string* cookie) const
{
    // A text already in the caller's variable wins, including one filled in by an earlier call.
    // The caller must empty it to take up a renewed session.
    if (cookie && !cookie->empty())
        return *cookie;
    std::string session_cookie = m_session.cookie_header();
    if (cookie)
        *cookie = session_cookie;
    return session_cookie;
}

SellerPageReply ShopClient::load_seller_page(const std::string& cookie) const
{
    HttpRequest request;
    request.url = m_settings.seller_admin_url;
    // What a browser sends for a page, but for the content encodings, which the HTTP layer never
    // asks for.
    request.headers = {
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "zh-CN,zh;q=0.9"}};
    if (!m_settings.browser_user_agent.empty())
        request.headers.emplace_back("User-Agent", m_settings.browser_user_agent);
    if (!cookie.empty())
        request.headers.emplace_back("Cookie", cookie);
    request.cookie_domain = m_settings.cookie_domain;
    m_events.process_events();
    HttpResult reply = m_exchanges.exchange(request);
    return {!reply.failed(), reply.status, std::move(reply.set_cookies)};
}

ShopResult<std::vector<VisitorRecord>>
ShopClient::fetch_visitor_page(int page, const std::string* /*cookie*/, std::string* response) const
{
    const HttpResult reply = visitor_page_exchange(page == 0 ? 1 : page, m_session.cookie_header());
    if (response)
        *response = rewrite_list_brackets(reply.body);
    return outcome_of(reply, parse_visitor_page(reply.body), "no visitor list in the reply");
}
