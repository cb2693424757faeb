#include "shop/response_parsers.h"

#include "shop/json_repair.h"
#include "shop/local_literal.h"
#include "shop/reply_structure.h"
#include "text/code_page.h"

#include <climits>
#include <cstdlib>
#include <string_view>

namespace {

const std::string list_marker = "-----";

// The value of the first of an object's keys named `name` whose value is a string, as a local
// text; empty when there is none.
std::string text_member(const Members& members, std::string_view name)
{
    for (const Member& member : members) {
        if (key_is(member.key, name) && member.value.kind == Value::Kind::text)
            return utf8_to_local(member.value.text);
    }
    return {};
}

// The digits that begin the first of an object's keys named `name`; empty when there is no such
// key or its value is not a number.
std::string digits_member(const Members& members, std::string_view name)
{
    for (const Member& member : members) {
        if (key_is(member.key, name))
            return std::string(leading_digits(member.value));
    }
    return {};
}

// The reply's visitor list when it can be read: found, closed, and with no run of the marker
// inside, which would make the rewritten list ambiguous. The marker elsewhere is ordinary text.
std::optional<Brackets> readable_visitor_list(std::string_view reply)
{
    const auto list = visitor_list_brackets(reply);
    if (!list || !list->closed())
        return std::nullopt;
    const std::string_view inside = reply.substr(list->open, list->close - list->open);
    if (inside.find(list_marker) != std::string_view::npos)
        return std::nullopt;
    return list;
}

// Decimal digits as a count; a run too long for an int saturates instead of wrapping.
int count_from_digits(const std::string& digits)
{
    if (digits.empty())
        return 0;
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// A reply of a shop without recent visitors: it lists no visitor anywhere (its arrays, if any,
// are empty or hold other things) and its own count reads as the number 0.
bool reads_as_no_visitors(std::string_view reply)
{
    if (holds_visitor_objects(reply))
        return false;
    const auto count = count_outside_arrays(reply);
    if (!count)
        return false;
    const std::string digits(leading_digits(*count));
    return !digits.empty() && count_from_digits(digits) == 0;
}

} // namespace

std::optional<std::vector<CouponRecord>> parse_coupons(const std::string& text)
{
    static const std::string no_threshold = local_literal("无门槛");
    static const std::string at_least = local_literal("满");
    static const std::string minus = local_literal("-减");
    static const std::string until = local_literal("至");

    const std::string reply = repaired_json(text);
    const auto array = keyed_array(reply, "coupons");
    if (!array || !array->closed())
        return std::nullopt;
    std::vector<CouponRecord> coupons;
    for (const Members& coupon : element_objects(reply, *array)) {
        CouponRecord record;
        record.name = text_member(coupon, "name");
        const std::string fee = digits_member(coupon, "startfee");
        record.condition = fee == "0" ? no_threshold : at_least + fee;
        record.condition += minus + digits_member(coupon, "discount");
        record.validity = text_member(coupon, "start_time");
        record.validity += until + text_member(coupon, "end_time");
        record.left_num = digits_member(coupon, "left_num");
        record.id = digits_member(coupon, "id");
        coupons.push_back(std::move(record));
    }
    return coupons;
}

std::string rewrite_list_brackets(const std::string& text)
{
    std::string rewritten = repaired_json(text);
    const auto list = visitor_list_brackets(rewritten);
    if (!list)
        return utf8_to_local(rewritten);
    // The closing bracket first, so that the opening one's offset still holds.
    if (list->closed())
        rewritten.replace(list->close, 1, list_marker);
    rewritten.replace(list->open, 1, list_marker);
    return utf8_to_local(rewritten);
}

std::optional<int> parse_visitor_count(const std::string& text)
{
    const std::string reply = repaired_json(text);
    const auto list = readable_visitor_list(reply);
    if (!list)
        return reads_as_no_visitors(reply) ? std::optional(0) : std::nullopt;
    const auto count = total_count_at(reply, *list);
    return count ? count_from_digits(std::string(leading_digits(*count))) : 0;
}

int page_count_for(int count)
{
    return count / PAGE_SIZE + (count % PAGE_SIZE != 0 ? 1 : 0);
}

std::optional<std::vector<VisitorRecord>> parse_visitor_page(const std::string& text)
{
    const std::string reply = repaired_json(text);
    const auto list = readable_visitor_list(reply);
    if (!list) {
        if (reads_as_no_visitors(reply))
            return std::vector<VisitorRecord>();
        return std::nullopt;
    }
    std::vector<VisitorRecord> visitors;
    for (const Members& visitor : element_objects(reply, *list)) {
        VisitorRecord record;
        record.uv = text_member(visitor, "uv");
        record.cstatus = digits_member(visitor, "cstatus");
        record.couponId = digits_member(visitor, "couponid");
        record.locationName = text_member(visitor, "locationname");
        record.refType = text_member(visitor, "reftype");
        record.ip = text_member(visitor, "ip");
        record.cnt = digits_member(visitor, "cnt");
        record.time_text = text_member(visitor, "logtime");
        record.time_text.push_back(' ');
        record.time_text += text_member(visitor, "day");
        visitors.push_back(std::move(record));
    }
    return visitors;
}

std::optional<std::string> parse_message(const std::string& text)
{
    const auto message = shallowest_text_value(repaired_json(text), "message");
    return message ? std::optional(utf8_to_local(*message)) : std::nullopt;
}
