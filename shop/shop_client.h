#pragma once

#include "shop/http_transfer.h"
#include "shop/shop_result.h"
#include "shop/shop_settings.h"
#include "shop/visitor_list.h"

#include <string>
#include <vector>

// One live coupon of the shop, as shown in the coupon table (local texts).
struct CouponRecord
{
    std::string name;
    std::string condition;
    std::string validity;
    std::string left_num;
    std::string id;
};

// The shop's visitor count as a cycle uses it.
struct VisitorCount
{
    int total = 0;      // bounded to what one cycle fetches
    int page_count = 0; // the pages of PAGE_SIZE visitors that the total fills
    // The reply's total lay beyond the bound of one cycle and was cut to it.
    bool bounded = false;
};

// The seller page as one load of it came back: what the session's upkeep reads from it.
struct SellerPageReply
{
    bool answered = false; // a reply came at the end of the chain, whatever its status
    long status = 0;       // of the final reply; 0 when none came
    // Of every reply of the chain, in order, each with the address it answered.
    std::vector<HttpSetCookie> set_cookies;
};

class SessionState;
class WindowEvents;

// Every call to the marketplace's traffic-tool service goes through this object, at the addresses
// and with the time limits it was given; it reads the session it was given, and keeps only its
// exchanges in flight. Each operation returns its value or why it has none: no reply, an error
// status, the login page, or a reply without what was asked for. Optional text arguments are
// pointers: null leaves them out. A cookie argument that points to an empty text is replaced by
// the session's cookie header, which the caller then receives; a response argument receives the
// reply's text as the operation read it. Each operation waits for its reply, and writes what it
// writes, on the thread that calls it: the program calls them off the window thread. Before a
// request is sent, `events` handles the window's waiting events, which off the window thread is
// nothing.
class ShopClient final
{
  public:
    // The session and the events must outlive the client.
    ShopClient(const SessionState& session, ShopSettings settings, WindowEvents& events,
               HttpTimeouts timeouts = {});
    ShopClient(const ShopClient&) = delete;
    ShopClient& operator=(const ShopClient&) = delete;

    const SessionState& session() const { return m_session; }
    const ShopSettings& settings() const { return m_settings; }
    const HttpTimeouts& timeouts() const { return m_exchanges.timeouts(); }
    // What the client handles the window's events with; the parts that wait beside its calls on
    // the window thread use it too.
    WindowEvents& window_events() const { return m_events; }
    // Ends the reads in flight at once (counts and pages); a coupon send, creation or
    // cancellation runs to its reply, which is shown and recorded.
    void abort_exchanges() const { m_exchanges.abort(); }

    std::string request(const std::string& url, int method = 0, const std::string& body = {},
                        const std::string& cookie = {}, const std::string& reserved = {},
                        int response_mode = 0) const;
    // The shop's live coupons, in the service's order; an empty list when the shop has none.
    ShopResult<std::vector<CouponRecord>> fetch_coupons(std::string* cookie = nullptr,
                                                        std::string* response = nullptr) const;
    // The service's message about the grant.
    ShopResult<std::string> send_coupon(const std::string& coupon_id, const std::string& visitor,
                                        std::string* cookie = nullptr,
                                        std::string* response = nullptr) const;
    ShopResult<std::string> cancel_coupon(const std::string& coupon_id,
                                          std::string* cookie = nullptr,
                                          std::string* response = nullptr) const;
    ShopResult<std::string> add_coupon(const std::string& name, const std::string& start_fee,
                                       const std::string& discount, const std::string& quantity,
                                       const std::string& validity_days,
                                       std::string* cookie = nullptr,
                                       std::string* response = nullptr) const;
    // A count that fails leaves the error report: the reply, or why none came.
    ShopResult<VisitorCount> fetch_visitor_count(std::string* cookie = nullptr,
                                                 std::string* response = nullptr) const;
    // One page of visitors (page 0 is page 1); none on a page past the last.
    ShopResult<std::vector<VisitorRecord>>
    fetch_visitor_page(int page = 0, const std::string* cookie = nullptr,
                       std::string* response = nullptr) const;

    // Loads the seller page (`seller_admin_url`) as the login browser would, with `cookie` as its
    // cookie header: a GET that a stop may abandon.
    SellerPageReply load_seller_page(const std::string& cookie) const;

  private:
    // What a call does to the shop: a read may be abandoned by a stop; a change (a coupon granted,
    // created or cancelled) runs to its reply, so that its outcome is known.
    enum class ServiceCall
    {
        reads,
        changes,
    };

    std::string cookie_to_send(std::string* cookie) const;
    // One call to the traffic-tool service with exactly the "cookie" and "User-Agent" headers; a
    // POST when a form is given.
    HttpResult call_service(const std::string& path_and_query, const std::string& cookie,
                            const std::string* form = nullptr,
                            ServiceCall call = ServiceCall::reads) const;
    // One page of the shop's recent visitors.
    HttpResult visitor_page_exchange(int page, const std::string& cookie) const;

    const SessionState& m_session;
    const ShopSettings m_settings;
    WindowEvents& m_events;
    // Exchanges start and end inside the const operations; they share nothing else.
    mutable HttpExchanges m_exchanges;
};

// Seconds since 1970-01-01 08:00:00 local time followed by the three-digit milliseconds.
std::string millis_timestamp(bool seconds_only);
