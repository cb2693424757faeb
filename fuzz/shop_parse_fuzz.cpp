#include "fuzz/reference_reading.h"
#include "shop/response_parsers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Arbitrary reply bodies through every parser of the shop client. Where the input is JSON, its
// meaning must not depend on how it is written: the reply written compactly in its own key order,
// the same reply with every object's keys in another order and other whitespace between its
// tokens, and both with their texts escaped (every character outside ASCII and some others as
// \u escapes) must give the same count, visitors, coupons and message (what a send, a creation or
// a cancellation reply says); and that meaning must be the one the reading rules give for the
// parsed reply itself (reference_reading).

namespace {

// Deeper replies are only read, not rewritten: the writer below recurses.
constexpr int kMaxRewrittenDepth = 64;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The UTF-16 code units of a valid UTF-8 text (as the JSON parser leaves its texts), NULs kept.
std::u16string utf16_units(const std::string& text)
{
    std::u16string units;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (code >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return units;
}

// Writes a JSON value, shuffled: with keys in a shuffled order and random whitespace between
// tokens; escaped: with every text's characters outside ASCII as \u escapes (pairs beyond the
// BMP), and some ASCII ones too, but never a dash, which the reading looks for as written. False
// when the value nests too deeply to rewrite.
class ReplyWriter
{
  public:
    ReplyWriter(std::uint64_t seed, bool shuffled, bool escaped = false)
        : m_random(seed), m_shuffled(shuffled), m_escaped(escaped)
    {}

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
                out += quoted(members[i].first);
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
        out += value.is_string() ? quoted(value.get<std::string>())
                                 : value.dump(-1, ' ', false, Json::error_handler_t::replace);
        return true;
    }

  private:
    std::string quoted(const std::string& text)
    {
        if (!m_escaped)
            return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
        std::string out = "\"";
        for (const char16_t unit : utf16_units(text)) {
            const bool plain = unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\' &&
                               (unit == '-' || m_random() % 4 != 0);
            if (plain) {
                out += static_cast<char>(unit);
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, m_random() % 2 ? "\\u%04x" : "\\u%04X",
                              static_cast<unsigned>(unit));
                out += escape;
            }
        }
        return out + "\"";
    }

    std::string space()
    {
        if (!m_shuffled)
            return {};
        static const char* const kSpaces[] = {"", "", " ", "\n", "\t", "\r\n", "  \n  "};
        return kSpaces[m_random() % std::size(kSpaces)];
    }

    std::mt19937_64 m_random;
    bool m_shuffled;
    bool m_escaped;
};

Meaning meaning_of(const std::string& body)
{
    return {parse_visitor_count(body), parse_visitor_page(body), parse_coupons(body),
            parse_message(body)};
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

    const Json reply = Json::parse(text, nullptr, false);
    if (reply.is_discarded())
        return 0;
    std::string compact;
    if (!ReplyWriter(0, false).write(reply, compact))
        return 0;
    const Meaning meaning = meaning_of(compact);
    const std::uint64_t seed = std::hash<std::string>{}(text);
    for (const auto& [shuffled, escaped] :
         {std::pair(true, false), std::pair(false, true), std::pair(true, true)}) {
        std::string rewritten;
        ReplyWriter(seed, shuffled, escaped).write(reply, rewritten);
        check(same(meaning, meaning_of(rewritten)));
    }
    check(same(meaning, reference_reading(reply)));
    return 0;
}
