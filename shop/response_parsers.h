#pragma once

#include "shop/shop_client.h"
#include "shop/visitor_list.h"

#include <optional>
#include <string>
#include <vector>

// The parsing half of the shop client's operations: pure functions of a response that has
// already been converted to a local text, so they can be tested and fuzzed without a network.

// Every coupon object of the "coupons" array, in the order of the reply.
std::vector<CouponRecord> parse_coupons(const std::string& text);

// The brackets of the reply's visitor list (see visitor_list_brackets) each become "-----", so the
// list can be cut out of a reply however deeply it is nested. A list that the reply ends inside
// keeps only its opening marker, which leaves no list to cut.
std::string rewrite_list_brackets(const std::string& text);

// The total visitor count that stands outside the visitor list of a rewritten reply, or nothing
// when the list cannot be found.
std::optional<int> parse_visitor_count(const std::string& rewritten);

// Pages of one cycle at most: the service keeps only the shop's recent visitors, about a
// thousand, so twice as many is generous, while a total read as billions would post pages for
// years.
inline constexpr int kMaxVisitorPages = 200;
inline constexpr int kMaxVisitorTotal = kMaxVisitorPages * PAGE_SIZE;

// The number of pages of PAGE_SIZE visitors that `count` visitors fill.
int page_count_for(int count);

// The visitor objects of a rewritten reply, each as a record; none when the list is missing.
std::vector<VisitorRecord> parse_visitor_page(const std::string& rewritten);

// The value of the quoted key "message"; empty when it is missing.
std::string parse_message(const std::string& text);
