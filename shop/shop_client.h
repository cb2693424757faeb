#pragma once

#include <string>
#include <vector>

struct VisitorRecord;

// One live coupon of the shop, as shown in the coupon table (local texts).
struct CouponRecord
{
    std::string name;
    std::string condition;
    std::string validity;
    std::string left_num;
    std::string id;
};

// How a visitor count came out.
enum class VisitorCountOutcome
{
    counted,
    bounded, // the reply's total lay beyond the bound of one cycle and was cut to it
    failed,  // no reply, or no visitor list in it
};

// Why a call to the service came to nothing.
struct ExchangeFailure
{
    // What went wrong, for the log and the history (ASCII); empty when nothing did.
    std::string reason;
    // The marketplace no longer accepts the session: it answered with its login page or sent the
    // call to its login host.
    bool logged_out = false;
    // No reply came at all: the service could not be reached, or did not answer in time.
    bool unreachable = false;
};

class SessionState;

// Every call to the marketplace's traffic-tool service goes through this object, which keeps no
// state of its own: it reads the session it was given. Optional text arguments are pointers: null
// leaves them out. A cookie argument that points to an empty text is replaced by the session's
// cookie header, which the caller then receives. Failures give empty results; nothing is reported.
class ShopClient final
{
  public:
    // The session must outlive the client.
    explicit ShopClient(const SessionState& session) : m_session(session) {}

    const SessionState& session() const { return m_session; }

    std::string request(const std::string& url, int method = 0, const std::string& body = {},
                        const std::string& cookie = {}, const std::string& reserved = {},
                        int response_mode = 0) const;
    void fetch_coupons(std::vector<CouponRecord>& coupons, std::string* cookie = nullptr,
                       std::string* response = nullptr) const;
    // `failure`, when given, receives why no reply came, or that the reply was the login page.
    std::string send_coupon(const std::string& coupon_id, const std::string& visitor,
                            std::string* cookie = nullptr, std::string* response = nullptr,
                            ExchangeFailure* failure = nullptr) const;
    std::string cancel_coupon(const std::string& coupon_id, std::string* cookie = nullptr,
                              std::string* response = nullptr) const;
    std::string add_coupon(const std::string& name, const std::string& start_fee,
                           const std::string& discount, const std::string& quantity,
                           const std::string& validity_days, std::string* cookie = nullptr,
                           std::string* response = nullptr) const;
    // `failure`, when given, receives why the count failed (nothing when it did not).
    int fetch_visitor_count(std::string* page_count = nullptr, std::string* cookie = nullptr,
                            std::string* response = nullptr, VisitorCountOutcome* outcome = nullptr,
                            ExchangeFailure* failure = nullptr) const;
    // Reads one page of visitors and appends them to `visitors` when given; returns how many
    // it read.
    int fetch_visitor_page(int page = 0, const std::string* cookie = nullptr,
                           std::string* response = nullptr,
                           std::vector<VisitorRecord>* visitors = nullptr) const;

  private:
    std::string cookie_to_send(std::string* cookie) const;

    const SessionState& m_session;
};

// Seconds since 1970-01-01 08:00:00 local time followed by the three-digit milliseconds.
std::string millis_timestamp(bool seconds_only);
