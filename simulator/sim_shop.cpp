/*
 * Keeps one simulated shop in memory and builds the service's JSON answers from it. The replies
 * are put together by hand as plain text in the default layout, and as_written then re-serializes
 * that text when the reply form asks for another one. Public methods hold m_lock from start to
 * end, so the private grant and create_coupon run under their caller's lock and must not take it
 * again: the mutex is not recursive. A successful send changes the stock and the visitor's status,
 * which later coupon and visitor replies then show.
 */
#include "simulator/sim_shop.h"

#include "simulator/json_text.h"
#include "text/url_coding.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

// The whole text must be one number: "12a", " 12", "+5", an empty text and a value beyond long
// long give nothing, while "-3" is read as -3 and left to the caller's range check.
std::optional<long long> whole_number(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first foreign character without an error, so only the comparison
    // with the end of the text turns "12a" away.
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
    // The trailing %c catches anything after the day: "2024-5-1" fills three values and goes on,
    // "2024-5-1x" fills four and is refused.
    if (std::sscanf(text.c_str(), "%d-%u-%u%c", &year, &month, &day, &rest) != 3)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                           std::chrono::day{day}};
    // Years of exactly four digits give every result the same width, which lets create_coupon
    // compare two dates as plain texts.
    if (!date.ok() || year < 2000 || year > 9999)
        return std::nullopt;
    char padded[48];
    std::snprintf(padded, sizeof padded, "%04d-%02u-%02u", year, month, day);
    return std::string(padded);
}

// Cuts the body at each & and at the first = of a pair before decoding, so an encoded & or = stays
// part of its value. A pair without = is dropped, and of two equal keys the later one wins:
// "a=1&b=2&a=3" gives a=3 and b=2.
std::map<std::string, std::string> form_fields(const std::string& body)
{
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    // An empty body or a trailing & leaves one empty pair, which has no = and is skipped. For
    // "a=1" the end is 3, the next start is 4, and the loop stops.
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

// A number as the form writes it: plain, or quoted.
std::string number(long long value, const SimReplyForm& form)
{
    const std::string digits = std::to_string(value);
    return form.quoted_numbers ? "\"" + digits + "\"" : digits;
}

// Structures and texts that the client must step over; none of them holds a key it reads.
const char* const kShopInfo =
    "\"shop\":{\"title\":\"青嘯塢[旗舰]店\",\"tags\":[\"嘯\",\"塢\",\"[新]\"],"
    "\"banner\":{\"links\":[{\"text\":\"塢嘯\"},{\"text\":\"]]\"}]}}";
// A bare member like the one above, without outer braces or a comma; the reply that takes it in
// supplies those.
const char* const kPaging = "\"paging\":{\"sizes\":[10,20],\"note\":\"最近訪客塢嘯\"}";

// The status is written as 1 even when the stock has run down to 0, so only left_num shows that a
// coupon is used up, and missing_keys leaves that out.
std::string coupon_json(const SimCoupon& coupon, const SimReplyForm& form)
{
    std::string json = "{\"id\":" + number(coupon.id, form) +
                       ",\"name\":" + json_quoted(coupon.name) +
                       ",\"startFee\":" + number(coupon.start_fee, form) +
                       ",\"discount\":" + number(coupon.discount, form) +
                       ",\"start_time\":" + json_quoted(coupon.start_time) +
                       ",\"end_time\":" + json_quoted(coupon.end_time);
    if (!form.missing_keys)
        json += ",\"left_num\":" + number(coupon.left_num, form);
    return json + ",\"status\":" + number(1, form) + "}";
}

// The id follows from the item's place in its visitor's list, so the first item of every visitor
// has the id 520000.
std::string item_json(std::size_t i, const std::string& title, const SimReplyForm& form)
{
    std::string json = "{\"auctionId\":" + number(static_cast<long long>(520000 + i), form) +
                       ",\"title\":" + json_quoted(title) + ",\"price\":\"19.90\"";
    // The visitor's own ip, cnt, logTime and day are written after auctionInfo, so these inner
    // ones come first in the text and only their depth tells them apart.
    if (form.nested_items) {
        json += ",\"uv\":\"inner-" + std::to_string(i) +
                "\",\"sku\":{\"uv\":\"item-uv\",\"ip\":\"9.9.9.9\",\"cnt\":" + number(99, form) +
                ",\"props\":[{\"name\":\"颜色\",\"values\":[\"嘯\",\"塢\"]},[1,[2]]]},"
                "\"tags\":[\"包邮\",{\"logTime\":\"00:00:00\",\"day\":\"1970-01-01\"}]";
    }
    return json + "}";
}

std::string visitor_json(const SimVisitor& visitor, const SimReplyForm& form)
{
    std::string items;
    for (std::size_t i = 0; i < visitor.viewed_items.size(); ++i)
        items += (i ? "," : "") + item_json(i, visitor.viewed_items[i], form);
    std::string json =
        "{\"uv\":" + json_quoted(visitor.uv) + ",\"cstatus\":" + number(visitor.cstatus, form);
    if (!form.missing_keys)
        json += ",\"couponId\":" + number(visitor.coupon_id, form);
    json += ",\"locationName\":" + json_quoted(visitor.location_name);
    if (!form.missing_keys)
        json += ",\"refType\":" + json_quoted(visitor.ref_type);
    json += ",\"auctionInfo\":[" + items + "]";
    if (!form.missing_keys)
        json += ",\"ip\":" + json_quoted(visitor.ip);
    return json + ",\"cnt\":" + number(visitor.cnt, form) +
           ",\"logTime\":" + json_quoted(visitor.log_time) +
           ",\"day\":" + json_quoted(visitor.day) + "}";
}

// The reply as the form writes its keys and the blanks between its tokens.
std::string as_written(const std::string& reply, const SimReplyForm& form)
{
    // An indent of -1 makes dump write everything on one line. The text passed in must be valid
    // JSON whenever it is parsed, because parse throws otherwise; the default form returns it
    // untouched.
    const int indent = form.pretty_printed ? 2 : -1;
    // nlohmann::json keeps an object's keys sorted, ordered_json in the order they came; with
    // ensure_ascii every other character is written as an escape.
    if (form.alphabetical_keys)
        return nlohmann::json::parse(reply).dump(indent, ' ', form.escaped);
    return form.pretty_printed || form.escaped
               ? nlohmann::ordered_json::parse(reply).dump(indent, ' ', form.escaped)
               : reply;
}

} // namespace

// An id of 0 draws from the same counter as create_coupon; any other id is kept as given. The id
// returned is the one that send_reply and cancel_reply look for.
long long SimShop::add_coupon(SimCoupon coupon)
{
    std::lock_guard guard(m_lock);
    if (coupon.id == 0)
        coupon.id = m_next_id++;
    m_coupons.push_back(coupon);
    return coupon.id;
}

// Returns a copy taken under the lock, so the caller may go through it while other threads send or
// cancel coupons.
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

// Only the record goes: stock stays reduced and visitors keep cstatus 2, so a repeated send to
// them is still refused.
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

// Replies are built under the same lock, so one reply never mixes two forms.
void SimShop::set_reply_form(const SimReplyForm& form)
{
    std::lock_guard guard(m_lock);
    m_form = form;
}

// The limit of 5 and the offset of 0 are fixed texts that do not cut the list: all coupons are in
// it, and the total equals its length.
std::string SimShop::coupons_reply() const
{
    std::lock_guard guard(m_lock);
    std::string list;
    for (const auto& coupon : m_coupons)
        list += (list.empty() ? "" : ",") + coupon_json(coupon, m_form);
    const std::string extra = m_form.extra_structures ? std::string(kShopInfo) + "," : "";
    return as_written(
        "{\"code\":" + number(200, m_form) + ",\"success\":true," + extra + "\"coupons\":[" + list +
            "],\"total\":" + number(static_cast<long long>(m_coupons.size()), m_form) +
            ",\"limit\":" + number(5, m_form) + ",\"offset\":" + number(0, m_form) + "}",
        m_form);
}

std::string SimShop::visitor_page_reply(int page) const
{
    constexpr std::size_t kPageSize = 10;
    std::lock_guard guard(m_lock);
    std::string list;
    // Pages count from 1: with 25 visitors page 3 starts at index 20 and holds five. A page below
    // 1 starts at the end and one past the last starts beyond it, so both answer an empty list
    // with the full total.
    const std::size_t first = page < 1 ? m_visitors.size() : (page - 1) * kPageSize;
    for (std::size_t i = first; i < m_visitors.size() && i < first + kPageSize; ++i)
        list += (list.empty() ? "" : ",") + visitor_json(m_visitors[i], m_form);
    const std::string total =
        "\"cnt\":" + number(static_cast<long long>(m_visitors.size()), m_form);
    const std::string before = m_form.extra_structures ? std::string(kShopInfo) + "," : "";
    const std::string after = m_form.extra_structures ? std::string(",") + kPaging : "";
    const std::string paging =
        "\"page\":" + number(page, m_form) + ",\"pageSize\":" + number(10, m_form);
    // The total has the same key, cnt, as a number inside each visitor, so total_first decides
    // whether it stands ahead of those or behind them.
    const std::string data =
        m_form.total_first ? total + "," + before + "\"list\":[" + list + "]," + paging + after
                           : before + "\"list\":[" + list + "]," + paging + after + "," + total;
    const std::string status =
        m_form.status_lists ? ",\"errors\":[],\"warnings\":[],\"notice\":\"-----\"" : "";
    return as_written("{\"code\":" + number(200, m_form) + ",\"data\":{" + data +
                          "},\"success\":true" + status + "}",
                      m_form);
}

// Looking up, granting and formatting happen under one lock, so two simultaneous sends cannot both
// take the last coupon.
std::string SimShop::send_reply(const std::string& coupon_id, const std::string& uv)
{
    std::lock_guard guard(m_lock);
    const std::string reply = grant(coupon_id, uv);
    // The extra structures are spliced in by dropping the first character of grant's text, which
    // therefore has to be the opening brace of an object with at least one key.
    if (!m_form.extra_structures)
        return as_written(reply, m_form);
    // The same reply with the shop's structures ahead of its keys.
    return as_written("{" + std::string(kShopInfo) + "," + reply.substr(1), m_form);
}

// The checks run in a fixed order and the first that fails names the reason; a refusal changes
// nothing. Where several coupons share an id or several visitors a uv, the first added is used.
std::string SimShop::grant(const std::string& coupon_id, const std::string& uv)
{
    const auto id = whole_number(coupon_id);
    // An id that is no number matches no coupon and ends in the same answer as an unknown one.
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
    // Stock, visitor and record change together. With left_num 1 this send leaves 0, and the next
    // visitor is told that none are left; this visitor is refused from now on because of cstatus
    // 2.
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
    return as_written(create_coupon(form), m_form);
}

// Runs under the lock taken by add_reply. The id is drawn only after every check has passed, so
// refused forms use up none, and on success the message is the new id as text.
std::string SimShop::create_coupon(const std::map<std::string, std::string>& form)
{
    // A missing field reads as an empty text, which the checks below refuse just like an empty
    // value.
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
    // 0 means no threshold; any other threshold must exceed the discount. For a discount of 10,
    // both 0 and 11 pass while 10 is refused.
    if (!start_fee || *start_fee < 0 || *start_fee > 10000 ||
        (*start_fee != 0 && *start_fee <= *discount))
        return message_reply("使用条件不正确", false);
    const auto quantity = whole_number(field("num"));
    if (!quantity || *quantity < 1 || *quantity > 100000)
        return message_reply("发放数量不正确", false);
    const auto start = service_date(field("startTime"));
    const auto end = service_date(field("endTime"));
    // Zero-padded dates sort as texts in calendar order, "2024-05-09" before "2024-05-10". Start
    // and end may be the same day.
    if (!start || !end || *end < *start)
        return message_reply("有效时间不正确", false);
    if (field("name").empty())
        return message_reply("方案名称不能为空", false);
    const long long id = m_next_id++;
    // The values go in by position, so they must follow the order of SimCoupon's fields. The
    // limits checked above keep the three casts to int lossless.
    m_coupons.push_back({field("name"), static_cast<int>(*start_fee), static_cast<int>(*discount),
                         *start, *end, static_cast<int>(*quantity), id});
    return message_reply(std::to_string(id), true);
}

// Coupons already handed out stay in the record, and visitors keep the id of the cancelled coupon.
std::string SimShop::cancel_reply(const std::string& coupon_id)
{
    std::lock_guard guard(m_lock);
    const auto id = whole_number(coupon_id);
    const auto removed = std::remove_if(m_coupons.begin(), m_coupons.end(),
                                        [&](const SimCoupon& c) { return id && c.id == *id; });
    // remove_if only moves the coupons that stay to the front; the comparison must come before
    // erase, which invalidates the iterator.
    const bool found = removed != m_coupons.end();
    m_coupons.erase(removed, m_coupons.end());
    // Encoding comes last, so it also covers the line breaks and blanks of a pretty-printed reply.
    return url_encode(as_written(message_reply(found ? "删除成功" : "优惠券不存在", found), m_form),
                      true);
}
