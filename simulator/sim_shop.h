#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

// A coupon of the simulated shop (UTF-8 texts).
struct SimCoupon
{
    std::string name;
    int start_fee = 0; // 0: no threshold
    int discount = 5;
    std::string start_time;
    std::string end_time;
    int left_num = 1000;
    long long id = 0; // 0: the shop assigns one
};

// A recent visitor of the simulated shop (UTF-8 texts). cstatus 0 cannot receive a coupon,
// 2 has received one, any other value can.
struct SimVisitor
{
    std::string uv;
    int cstatus = 1;
    long long coupon_id = 0;
    std::string location_name;
    std::string ref_type;
    std::string ip;
    int cnt = 1;
    std::string log_time;
    std::string day;
    std::vector<std::string> viewed_items; // titles, answered as the auctionInfo array
};

// A coupon handed out by the shop.
struct SimGrant
{
    long long coupon_id = 0;
    std::string uv;
};

// How the traffic-tool service writes its replies. Every form is valid JSON that carries the
// keys the client reads; the default is the plainest one.
struct SimReplyForm
{
    bool total_first = false; // the visitor total before the list instead of after it
    // Other arrays, objects and Chinese texts (traditional ones too, such as 嘯 and 塢, whose
    // second GBK byte is a bracket) around the visitor list, the coupon list and the messages.
    bool extra_structures = false;
    bool quoted_numbers = false; // every number written as a quoted text
    bool missing_keys =
        false; // visitors without couponId, refType and ip; coupons without left_num
    // Objects and arrays nested inside each auctionInfo item, and a "uv" of the item's own.
    bool nested_items = false;
    // Every object's keys in alphabetical order, as many JSON serializers write them: a visitor's
    // auctionInfo then comes before its own "uv".
    bool alphabetical_keys = false;
    // Every reply written over several lines with a blank after each colon, as a pretty-printing
    // serializer writes it.
    bool pretty_printed = false;
    // The lists of errors and warnings a service may add beside its data (empty), and a notice of
    // dashes ("-----") among the visitor reply's own keys.
    bool status_lists = false;
    // Every character outside ASCII written as a \uXXXX escape (a pair of them beyond the BMP), as
    // many serializers write JSON by default.
    bool escaped = false;
};

// The simulated shop's data and the traffic-tool service's answers to it, as UTF-8 JSON texts.
// Every member is safe to call from the server's threads at once.
class SimShop final
{
  public:
    long long add_coupon(SimCoupon coupon);
    std::vector<SimCoupon> coupons() const;
    void add_visitor(SimVisitor visitor);
    std::vector<SimVisitor> visitors() const;
    void clear_visitors();
    std::vector<SimGrant> grants() const;
    // Forgets the coupons handed out, for runs long enough that the record would grow.
    void clear_grants();

    void set_reply_form(const SimReplyForm& form);

    std::string coupons_reply() const;
    std::string visitor_page_reply(int page) const;
    std::string send_reply(const std::string& coupon_id, const std::string& uv);
    std::string add_reply(const std::string& form_body);
    // Percent-encoded, as the service answers a cancellation.
    std::string cancel_reply(const std::string& coupon_id);

  private:
    std::string create_coupon(const std::map<std::string, std::string>& form);
    // The send's plain reply; the caller holds the lock.
    std::string grant(const std::string& coupon_id, const std::string& uv);

    mutable std::mutex m_lock;
    std::vector<SimCoupon> m_coupons;
    std::vector<SimVisitor> m_visitors;
    std::vector<SimGrant> m_grants;
    SimReplyForm m_form;
    long long m_next_id = 300001;
};
