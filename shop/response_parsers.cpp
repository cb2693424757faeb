#include "shop/response_parsers.h"

#include "shop/local_literal.h"
#include "shop/reply_structure.h"
#include "text/regex_matcher.h"
#include "text/text_extract.h"

#include <climits>
#include <cstdlib>

namespace {

const std::string list_marker = "-----";

// Group 1 of the first match of `pattern` (written with quote markers) in `subject`.
std::string first_group(RegexMatcher& matcher, const std::string& pattern,
                        const std::string& subject)
{
    matcher.search(pattern, subject, false, true, true, true);
    return matcher.group_text(1, 1);
}

// The visitor list of a rewritten reply: the text between the two list markers, when the
// markers enclose exactly one list on one line.
std::optional<std::string> visitor_list_text(const std::string& rewritten)
{
    RegexMatcher matcher;
    matcher.search("-----(.*?)-----", rewritten);
    if (matcher.match_count() != 1 || matcher.group_count() != 1)
        return std::nullopt;
    return matcher.group_text(1, 1);
}

// Decimal digits as a count; a run too long for an int saturates instead of wrapping.
int count_from_digits(const std::string& digits)
{
    if (digits.empty())
        return 0;
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace

std::vector<CouponRecord> parse_coupons(const std::string& text)
{
    static const std::string name = local_literal("#引号name#引号:#引号(.*?)#引号");
    static const std::string start_fee = local_literal("#引号startFee#引号:(\\d{0,})");
    static const std::string discount = local_literal("#引号discount#引号:(\\d{0,})");
    static const std::string start_time = local_literal("#引号start_time#引号:#引号(.*?)#引号");
    static const std::string end_time = local_literal("#引号end_time#引号:#引号(.*?)#引号");
    static const std::string left_num = local_literal("#引号left_num#引号:(\\d{0,})");
    static const std::string id = local_literal("#引号id#引号:(\\d{0,})");
    static const std::string no_threshold = local_literal("无门槛");
    static const std::string at_least = local_literal("满");
    static const std::string minus = local_literal("-减");
    static const std::string until = local_literal("至");

    RegexMatcher list_matcher;
    RegexMatcher field_matcher;
    const std::string array_text = text_between(text, "\"coupons\":[", "]");
    list_matcher.search("\\{(.*?)\\}", array_text);
    const int count = list_matcher.match_count();
    std::vector<CouponRecord> coupons;
    for (int i = 1; i <= count; ++i) {
        const std::string item = list_matcher.group_text(i, 1);
        CouponRecord record;
        record.name = first_group(field_matcher, name, item);
        const std::string fee = first_group(field_matcher, start_fee, item);
        record.condition = fee == "0" ? no_threshold : at_least + fee;
        record.condition += minus + first_group(field_matcher, discount, item);
        record.validity = first_group(field_matcher, start_time, item);
        record.validity += until + first_group(field_matcher, end_time, item);
        record.left_num = first_group(field_matcher, left_num, item);
        record.id = first_group(field_matcher, id, item);
        coupons.push_back(std::move(record));
    }
    return coupons;
}

std::string rewrite_list_brackets(const std::string& text)
{
    const ListBrackets list = visitor_list_brackets(text);
    std::string rewritten = text;
    // The closing bracket first, so that the opening one's offset still holds.
    if (list.close != std::string::npos)
        rewritten.replace(list.close, 1, list_marker);
    if (list.open != std::string::npos)
        rewritten.replace(list.open, 1, list_marker);
    return rewritten;
}

std::optional<int> parse_visitor_count(const std::string& rewritten)
{
    static const std::string cnt = local_literal("#引号cnt#引号:(\\d{0,})");
    const auto list = visitor_list_text(rewritten);
    if (!list)
        return std::nullopt;
    std::string outside = rewritten;
    remove_all(outside, *list);
    RegexMatcher matcher;
    return count_from_digits(first_group(matcher, cnt, outside));
}

int page_count_for(int count)
{
    return count / PAGE_SIZE + (count % PAGE_SIZE != 0 ? 1 : 0);
}

std::vector<VisitorRecord> parse_visitor_page(const std::string& rewritten)
{
    static const std::string uv = local_literal("#引号uv#引号:#引号(.*?)#引号");
    static const std::string cstatus = local_literal("#引号cstatus#引号:(\\d{0,})");
    static const std::string coupon_id = local_literal("#引号couponId#引号:(\\d{0,})");
    static const std::string location = local_literal("#引号locationName#引号:#引号(.*?)#引号");
    static const std::string ref_type = local_literal("#引号refType#引号:#引号(.*?)#引号");
    static const std::string ip = local_literal("#引号ip#引号:#引号(.*?)#引号");
    static const std::string cnt = local_literal("#引号cnt#引号:(\\d{0,})");
    static const std::string log_time = local_literal("#引号logTime#引号:#引号(.*?)#引号");
    static const std::string day = local_literal("#引号day#引号:#引号(.*?)#引号");

    const auto list = visitor_list_text(rewritten);
    if (!list)
        return {};
    RegexMatcher fields;
    std::vector<VisitorRecord> visitors;
    // A visitor's auctionInfo array and whatever else a visitor nests are left out, so that every
    // field is the visitor's own.
    for (const std::string& object : flat_objects(*list)) {
        VisitorRecord record;
        record.uv = first_group(fields, uv, object);
        record.cstatus = first_group(fields, cstatus, object);
        record.couponId = first_group(fields, coupon_id, object);
        record.locationName = first_group(fields, location, object);
        record.refType = first_group(fields, ref_type, object);
        record.ip = first_group(fields, ip, object);
        record.cnt = first_group(fields, cnt, object);
        record.time_text = first_group(fields, log_time, object);
        record.time_text.push_back(' ');
        record.time_text += first_group(fields, day, object);
        visitors.push_back(std::move(record));
    }
    return visitors;
}

std::string parse_message(const std::string& text)
{
    static const std::string message = local_literal("#引号message#引号:#引号(.*?)#引号");
    RegexMatcher matcher;
    return first_group(matcher, message, text);
}
