#pragma once

#include "shop/shop_result.h"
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

class SessionState;

// Every call to the marketplace's traffic-tool service goes through this object, which keeps no
// state of its own: it reads the session it was given. Each operation returns its value or why it
// has none: no reply, an error status, the login page, or a reply without what was asked for.
// Optional text arguments are pointers: null leaves them out. A cookie argument that points to an
// empty text is replaced by the session's cookie header, which the caller then receives; a
// response argument receives the reply's text as the operation read it.
class ShopClient final
{
  public:
    // The session must outlive the client.
    explicit ShopClient(const SessionState& session) : m_session(session) {}

    const SessionState& session() const { return m_session; }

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

  private:
    std::string cookie_to_send(std::string* cookie) const;

    const SessionState& m_session;
};

// Seconds since 1970-01-01 08:00:00 local time followed by the three-digit milliseconds.
std::string millis_timestamp(bool seconds_only);
