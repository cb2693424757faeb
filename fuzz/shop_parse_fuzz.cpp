#include "shop/response_parsers.h"
#include "text/code_page.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Arbitrary converted replies through every parser of the shop client. Where the input is JSON,
// its meaning must not depend on how it is written: the reply written compactly in its own key
// order and the same reply written with every object's keys in another order and other whitespace
// between its tokens must give the same count, visitors, coupons and message (what a send, a
// creation or a cancellation reply says).

namespace {

using Json = nlohmann::ordered_json;

// Deeper replies are only read, not rewritten: the writer below recurses.
constexpr int kMaxRewrittenDepth = 64;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Writes a JSON value with keys in a shuffled order and random whitespace between tokens; false
// when the value nests too deeply to rewrite.
class ReplyWriter
{
  public:
    ReplyWriter(std::uint64_t seed, bool shuffled) : m_random(seed), m_shuffled(shuffled) {}

    bool write(const Json& value, std::string& out, int depth = 0)
    {
        if (depth > kMaxRewrittenDepth)
            return false;
        if (value.is_object()) {
            std::vector<std::pair<std::string, const Json*>> members;
            for (auto it = value.begin(); it != value.end(); ++it)
                members.emplace_back(it.key(), &it.value());
            if (m_shuffled)
                std::shuffle(members.begin(), members.end(), m_random);
            out += '{';
            for (std::size_t i = 0; i < members.size(); ++i) {
                out += (i ? "," : "") + space();
                out += Json(members[i].first).dump(-1, ' ', false, Json::error_handler_t::replace);
                out += space() + ":" + space();
                if (!write(*members[i].second, out, depth + 1))
                    return false;
                out += space();
            }
            out += '}';
            return true;
        }
        if (value.is_array()) {
            out += '[';
            for (std::size_t i = 0; i < value.size(); ++i) {
                out += (i ? "," : "") + space();
                if (!write(value[i], out, depth + 1))
                    return false;
                out += space();
            }
            out += ']';
            return true;
        }
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return true;
    }

  private:
    std::string space()
    {
        if (!m_shuffled)
            return {};
        static const char* const kSpaces[] = {"", "", " ", "\n", "\t", "\r\n", "  \n  "};
        return kSpaces[m_random() % std::size(kSpaces)];
    }

    std::mt19937_64 m_random;
    bool m_shuffled;
};

using Meaning = std::tuple<std::optional<int>, std::optional<std::vector<VisitorRecord>>,
                           std::optional<std::vector<CouponRecord>>, std::optional<std::string>>;

Meaning meaning_of(const std::string& local_text)
{
    return {parse_visitor_count(local_text), parse_visitor_page(local_text),
            parse_coupons(local_text), parse_message(local_text)};
}

bool same_records(const std::vector<VisitorRecord>& visitors_a,
                  const std::vector<VisitorRecord>& visitors_b,
                  const std::vector<CouponRecord>& coupons_a,
                  const std::vector<CouponRecord>& coupons_b)
{
    if (visitors_a.size() != visitors_b.size() || coupons_a.size() != coupons_b.size())
        return false;
    for (std::size_t i = 0; i < visitors_a.size(); ++i) {
        const VisitorRecord& x = visitors_a[i];
        const VisitorRecord& y = visitors_b[i];
        if (std::tie(x.uv, x.cstatus, x.couponId, x.locationName, x.refType, x.ip, x.cnt,
                     x.time_text) != std::tie(y.uv, y.cstatus, y.couponId, y.locationName,
                                              y.refType, y.ip, y.cnt, y.time_text))
            return false;
    }
    for (std::size_t i = 0; i < coupons_a.size(); ++i) {
        const CouponRecord& x = coupons_a[i];
        const CouponRecord& y = coupons_b[i];
        if (std::tie(x.name, x.condition, x.validity, x.left_num, x.id) !=
            std::tie(y.name, y.condition, y.validity, y.left_num, y.id))
            return false;
    }
    return true;
}

bool same(const Meaning& a, const Meaning& b)
{
    const auto& [count_a, visitors_a, coupons_a, message_a] = a;
    const auto& [count_b, visitors_b, coupons_b, message_b] = b;
    // A list found in one writing and not in the other differs; absent lists compare as empty.
    if (count_a != count_b || message_a != message_b ||
        visitors_a.has_value() != visitors_b.has_value() ||
        coupons_a.has_value() != coupons_b.has_value())
        return false;
    return same_records(visitors_a.value_or(std::vector<VisitorRecord>()),
                        visitors_b.value_or(std::vector<VisitorRecord>()),
                        coupons_a.value_or(std::vector<CouponRecord>()),
                        coupons_b.value_or(std::vector<CouponRecord>()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    rewrite_list_brackets(text);
    const Meaning as_given = meaning_of(text);
    if (const auto& count = std::get<0>(as_given)) {
        check(*count >= 0);
        page_count_for(*count);
    }

    const Json reply = Json::parse(local_to_utf8(text), nullptr, false);
    if (reply.is_discarded())
        return 0;
    std::string compact;
    if (!ReplyWriter(0, false).write(reply, compact))
        return 0;
    std::string rewritten;
    ReplyWriter(std::hash<std::string>{}(text), true).write(reply, rewritten);
    check(same(meaning_of(utf8_to_local(compact)), meaning_of(utf8_to_local(rewritten))));
    return 0;
}
