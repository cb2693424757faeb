#pragma once

#include "shop/response_parsers.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using Json = nlohmann::ordered_json;

// What the client reads from a reply: the visitor count, the visitor page, the coupons and the
// message.
using Meaning = std::tuple<std::optional<int>, std::optional<std::vector<VisitorRecord>>,
                           std::optional<std::vector<CouponRecord>>, std::optional<std::string>>;

// The reading rules of the client applied to a parsed reply, independently of its parser: what
// the reply as `reply.dump()` writes it must mean to the client.
Meaning reference_reading(const Json& reply);
