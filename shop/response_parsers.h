#pragma once

#include "shop/shop_client.h"
#include "shop/visitor_list.h"

#include <optional>
#include <string>
#include <vector>

// The parsing half of the shop client's operations: pure functions of a reply's body as the
// service sends it (UTF-8 JSON, see repaired_json for the bytes JSON does not allow), so they can
// be tested and fuzzed without a network. The texts they give are local texts.

// Every coupon object of the reply's "coupons" array, in order; what a coupon nests is not read.
// Nothing when the reply has no such array (an error reply), as against an empty one.
std::optional<std::vector<CouponRecord>> parse_coupons(const std::string& text);

// The brackets of the reply's visitor list (see visitor_list_brackets) each become "-----": the
// form in which the reply is handed back and kept in the error report, as a local text. A list that
// the reply ends inside keeps only its opening marker.
std::string rewrite_list_brackets(const std::string& text);

// The total visitor count of a reply, read outside its visitor list (see total_count_at); 0 when
// the reply gives none. A reply without a list of visitor objects whose own count is 0 (see
// count_outside_arrays) is a shop without visitors: 0. Nothing when the reply has no visitor list
// that can be read otherwise: none, one cut short, or a list that holds a run of "-----" and so
// could not be told apart once rewritten.
std::optional<int> parse_visitor_count(const std::string& text);

// Pages of one cycle at most: the service keeps only the shop's recent visitors, about a
// thousand, so twice as many is generous, while a total read as billions would post pages for
// years.
inline constexpr int kMaxVisitorPages = 200;
inline constexpr int kMaxVisitorTotal = kMaxVisitorPages * PAGE_SIZE;

// The number of pages of PAGE_SIZE visitors that `count` visitors fill.
int page_count_for(int count);

// The visitor objects of a reply's visitor list, each as a record of its own fields; none for a
// shop without visitors (as parse_visitor_count reads it); nothing when the reply has no list that
// can be read.
std::optional<std::vector<VisitorRecord>> parse_visitor_page(const std::string& text);

// The service's message: the value of the shallowest key "message" (any case) whose value is a
// string. Nothing when there is none.
std::optional<std::string> parse_message(const std::string& text);
