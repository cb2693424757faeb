#include "simulator/sim_shop.h"

#include "simulator/json_text.h"
#include "text/url_coding.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

namespace {

std::optional<long long> whole_number(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A date the client writes as year-month-day without leading zeros, in the zero-padded form
// the service answers with; nothing when the text is not a real date.
std::optional<std::string> service_date(const std::string& text)
{
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d-%u-%u%c", &year, &month, &day, &rest) != 3)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                           std::chrono::day{day}};
    if (!date.ok() || year < 2000 || year > 9999)
        return std::nullopt;
    char padded[48];
    std::snprintf(padded, sizeof padded, "%04d-%02u-%02u", year, month, day);
    return std::string(padded);
}

std::map<std::string, std::string> form_fields(const std::string& body)
{
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at <= body.size()) {
        const auto end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        const auto equals = pair.find('=');
        if (equals != std::string::npos)
            fields[url_decode(pair.substr(0, equals))] = url_decode(pair.substr(equals + 1));
        at = end + 1;
    }
    return fields;
}

std::string coupon_json(const SimCoupon& coupon)
{
    return "{\"id\":" + std::to_string(coupon.id) + ",\"name\":" + json_quoted(coupon.name) +
           ",\"startFee\":" + std::to_string(coupon.start_fee) +
           ",\"discount\":" + std::to_string(coupon.discount) +
           ",\"start_time\":" + json_quoted(coupon.start_time) +
           ",\"end_time\":" + json_quoted(coupon.end_time) +
           ",\"left_num\":" + std::to_string(coupon.left_num) + ",\"status\":1}";
}

std::string visitor_json(const SimVisitor& visitor)
{
    std::string items;
    for (std::size_t i = 0; i < visitor.viewed_items.size(); ++i) {
        items += (i ? "," : "") + std::string("{\"auctionId\":") + std::to_string(520000 + i) +
                 ",\"title\":" + json_quoted(visitor.viewed_items[i]) + ",\"price\":\"19.90\"}";
    }
    return "{\"uv\":" + json_quoted(visitor.uv) +
           ",\"cstatus\":" + std::to_string(visitor.cstatus) +
           ",\"couponId\":" + std::to_string(visitor.coupon_id) +
           ",\"locationName\":" + json_quoted(visitor.location_name) +
           ",\"refType\":" + json_quoted(visitor.ref_type) + ",\"auctionInfo\":[" + items +
           "],\"ip\":" + json_quoted(visitor.ip) + ",\"cnt\":" + std::to_string(visitor.cnt) +
           ",\"logTime\":" + json_quoted(visitor.log_time) +
           ",\"day\":" + json_quoted(visitor.day) + "}";
}

} // namespace

long long SimShop::add_coupon(SimCoupon coupon)
{
    std::lock_guard guard(m_lock);
    if (coupon.id == 0)
        coupon.id = m_next_id++;
    m_coupons.push_back(coupon);
    return coupon.id;
}

std::vector<SimCoupon> SimShop::coupons() const
{
    std::lock_guard guard(m_lock);
    return m_coupons;
}

void SimShop::add_visitor(SimVisitor visitor)
{
    std::lock_guard guard(m_lock);
    m_visitors.push_back(std::move(visitor));
}

std::vector<SimVisitor> SimShop::visitors() const
{
    std::lock_guard guard(m_lock);
    return m_visitors;
}

void SimShop::clear_visitors()
{
    std::lock_guard guard(m_lock);
    m_visitors.clear();
}

void SimShop::clear_grants()
{
    std::lock_guard guard(m_lock);
    m_grants.clear();
}

std::vector<SimGrant> SimShop::grants() const
{
    std::lock_guard guard(m_lock);
    return m_grants;
}

std::string SimShop::coupons_reply() const
{
    std::lock_guard guard(m_lock);
    std::string list;
    for (const auto& coupon : m_coupons)
        list += (list.empty() ? "" : ",") + coupon_json(coupon);
    return "{\"code\":200,\"success\":true,\"coupons\":[" + list +
           "],\"total\":" + std::to_string(m_coupons.size()) + ",\"limit\":5,\"offset\":0}";
}

// The list comes first among the reply's brackets and nothing after it holds one, as the
// client cuts the list at the first "[" and the last "]".
std::string SimShop::visitor_page_reply(int page) const
{
    constexpr std::size_t kPageSize = 10;
    std::lock_guard guard(m_lock);
    std::string list;
    const std::size_t first = page < 1 ? m_visitors.size() : (page - 1) * kPageSize;
    for (std::size_t i = first; i < m_visitors.size() && i < first + kPageSize; ++i)
        list += (list.empty() ? "" : ",") + visitor_json(m_visitors[i]);
    return "{\"code\":200,\"data\":{\"list\":[" + list + "],\"page\":" + std::to_string(page) +
           ",\"pageSize\":10,\"cnt\":" + std::to_string(m_visitors.size()) + "},\"success\":true}";
}

std::string SimShop::send_reply(const std::string& coupon_id, const std::string& uv)
{
    std::lock_guard guard(m_lock);
    const auto id = whole_number(coupon_id);
    const auto coupon = std::find_if(m_coupons.begin(), m_coupons.end(),
                                     [&](const SimCoupon& c) { return id && c.id == *id; });
    if (coupon == m_coupons.end())
        return message_reply("优惠券不存在", false);
    const auto visitor = std::find_if(m_visitors.begin(), m_visitors.end(),
                                      [&](const SimVisitor& v) { return v.uv == uv; });
    if (visitor == m_visitors.end())
        return message_reply("买家不存在", false);
    if (visitor->cstatus == 0)
        return message_reply("该买家不可领取", false);
    if (visitor->cstatus == 2)
        return message_reply("该买家已领取过", false);
    if (coupon->left_num <= 0)
        return message_reply("优惠券已发完", false);
    --coupon->left_num;
    visitor->cstatus = 2;
    visitor->coupon_id = coupon->id;
    m_grants.push_back({coupon->id, uv});
    return message_reply("发放成功", true);
}

std::string SimShop::add_reply(const std::string& form_body)
{
    const auto form = form_fields(form_body);
    std::lock_guard guard(m_lock);
    return create_coupon(form);
}

std::string SimShop::create_coupon(const std::map<std::string, std::string>& form)
{
    const auto field = [&](const char* key) {
        const auto found = form.find(key);
        return found == form.end() ? std::string() : found->second;
    };
    if (field("classification") != "live" || field("promotion_type") != "3")
        return message_reply("不支持的优惠券类型", false);
    const auto discount = whole_number(field("discount"));
    const std::vector<long long> denominations{3, 5, 10, 20, 50, 100};
    if (!discount ||
        std::find(denominations.begin(), denominations.end(), *discount) == denominations.end())
        return message_reply("优惠金额不正确", false);
    const auto start_fee = whole_number(field("startFee"));
    if (!start_fee || *start_fee < 0 || *start_fee > 10000 ||
        (*start_fee != 0 && *start_fee <= *discount))
        return message_reply("使用条件不正确", false);
    const auto quantity = whole_number(field("num"));
    if (!quantity || *quantity < 1 || *quantity > 100000)
        return message_reply("发放数量不正确", false);
    const auto start = service_date(field("startTime"));
    const auto end = service_date(field("endTime"));
    if (!start || !end || *end < *start)
        return message_reply("有效时间不正确", false);
    if (field("name").empty())
        return message_reply("方案名称不能为空", false);
    const long long id = m_next_id++;
    m_coupons.push_back({field("name"), static_cast<int>(*start_fee), static_cast<int>(*discount),
                         *start, *end, static_cast<int>(*quantity), id});
    return message_reply(std::to_string(id), true);
}

std::string SimShop::cancel_reply(const std::string& coupon_id)
{
    std::lock_guard guard(m_lock);
    const auto id = whole_number(coupon_id);
    const auto removed = std::remove_if(m_coupons.begin(), m_coupons.end(),
                                        [&](const SimCoupon& c) { return id && c.id == *id; });
    const bool found = removed != m_coupons.end();
    m_coupons.erase(removed, m_coupons.end());
    return url_encode(message_reply(found ? "删除成功" : "优惠券不存在", found), true);
}

std::string SimShop::issue_token(const std::string& account)
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char token[40];
    std::snprintf(token, sizeof token, "%016llx%016llx",
                  static_cast<unsigned long long>(generator()),
                  static_cast<unsigned long long>(generator()));
    std::lock_guard guard(m_lock);
    m_tokens[token] = account;
    return token;
}

void SimShop::revoke_token(const std::string& token)
{
    std::lock_guard guard(m_lock);
    m_tokens.erase(token);
}

bool SimShop::token_valid(const std::string& token) const
{
    std::lock_guard guard(m_lock);
    return m_tokens.count(token) != 0;
}

std::string SimShop::account_of(const std::string& token) const
{
    std::lock_guard guard(m_lock);
    const auto found = m_tokens.find(token);
    return found == m_tokens.end() ? std::string() : found->second;
}
