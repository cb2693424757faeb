/*
 * Turns an already parsed reply into a Meaning by searching the whole JSON tree instead of
 * expecting a fixed layout. A first walk notes, by depth, the arrays and members that could be the
 * visitor list, the coupons, a count or the message. Once a list is chosen, a second walk finds
 * the total that belongs to it, so the walks cannot be swapped. The chosen nodes are then copied
 * into text records. The walks keep raw pointers into the reply, which must stay unchanged until
 * the call returns.
 */
#include "fuzz/reference_reading.h"

#include "shop/local_literal.h"
#include "text/code_page.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace {

bool same_key(std::string_view key, std::string_view name)
{
    // Folds ASCII letters only, so the result does not depend on the locale and bytes of
    // multi-byte characters must match exactly.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return key.size() == name.size() &&
           std::equal(key.begin(), key.end(), name.begin(),
                      [&](char a, char b) { return fold(a) == fold(b); });
}

// The shallowest place offered with the first value offered for it; none when two places are
// equally shallow.
template <typename V> struct Pick
{
    std::size_t depth = 0;
    const Json* place = nullptr;
    V value{};
    bool tied = false;
    // Offers at depths 3, 3 and 2 end untied at 2, because a shallower place clears the tie. The
    // same place offered again neither ties nor replaces the first value, so an array with several
    // matching elements still counts once.
    void offer(std::size_t at_depth, const Json* at, const V& offered)
    {
        if (!place || at_depth < depth) {
            depth = at_depth;
            place = at;
            value = offered;
            tied = false;
        } else if (at_depth == depth && at != place) {
            tied = true;
        }
    }
    std::optional<V> unique() const { return place && !tied ? std::optional(value) : std::nullopt; }
};

// Looks at the element's direct members only, whatever their value's type; a uv nested deeper
// marks the array that directly holds its object, not this one.
bool has_own_uv(const Json& element)
{
    if (!element.is_object())
        return false;
    return std::any_of(element.items().begin(), element.items().end(),
                       [](const auto& member) { return same_key(member.key(), "uv"); });
}

// One walk of the whole reply: containers at their depth (the outermost is 1).
struct Survey
{
    Pick<const Json*> with_visitor;
    Pick<const Json*> any_array;
    Pick<const Json*> coupons;
    Pick<const Json*> count_outside_arrays;
    Pick<std::string> message;
    bool visitor_objects = false;

    // `in_array` stays true for everything below an array, while `key` reaches only a direct
    // member value, so an array nested in another array has no name.
    void visit(const Json& node, std::size_t depth, bool in_array, const std::string* key)
    {
        if (node.is_array()) {
            any_array.offer(depth, &node, &node);
            // Unlike the other names, this one must match in exact case.
            if (key && *key == "coupons")
                coupons.offer(depth, &node, &node);
            for (const Json& element : node) {
                if (has_own_uv(element)) {
                    with_visitor.offer(depth, &node, &node);
                    visitor_objects = true;
                }
                visit(element, depth + 1, true, nullptr);
            }
        } else if (node.is_object()) {
            for (const auto& member : node.items()) {
                const std::string& name = member.key();
                // A cnt below an array may describe a single element, so it says nothing about the
                // reply as a whole.
                if (same_key(name, "cnt") && !in_array)
                    count_outside_arrays.offer(depth, &node, &member.value());
                // A message that is not a string is never offered, so it cannot tie with a real
                // one.
                if (same_key(name, "message") && member.value().is_string())
                    message.offer(depth, &node, member.value().get<std::string>());
                visit(member.value(), depth + 1, in_array, &name);
            }
        }
    }
};

// Keeps the leading digits of the number as JSON writes it: 12.5 gives "12", -3 gives an empty
// string. A number held in a string also gives an empty string.
std::string digits_of(const Json* value)
{
    if (!value || !value->is_number())
        return {};
    const std::string written = value->dump();
    const auto end =
        std::find_if(written.begin(), written.end(), [](char c) { return c < '0' || c > '9'; });
    return std::string(written.begin(), end);
}

int count_of(const std::string& digits)
{
    if (digits.empty())
        return 0;
    // strtoll saturates on overflow, so even a longer digit string reaches the clamp: "3000000000"
    // becomes INT_MAX.
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The total beside the list: the cnt of the innermost object around it, else the shallowest cnt
// elsewhere outside it.
struct TotalSearch
{
    const Json* list = nullptr;
    std::vector<const Json*> path; // the objects around the node being visited
    std::vector<const Json*> around;
    std::vector<std::tuple<std::size_t, const Json*, const Json*>> candidates;

    void visit(const Json& node, std::size_t depth)
    {
        // Stopping here keeps each listed element's own cnt out of the candidates. The path is
        // copied because it shrinks again as the walk returns.
        if (&node == list) {
            around = path;
            return;
        }
        if (node.is_array()) {
            for (const Json& element : node)
                visit(element, depth + 1);
        } else if (node.is_object()) {
            for (const auto& member : node.items()) {
                if (same_key(member.key(), "cnt"))
                    candidates.emplace_back(depth, &node, &member.value());
            }
            path.push_back(&node);
            for (const auto& member : node.items())
                visit(member.value(), depth + 1);
            path.pop_back();
        }
    }

    // Must run after the walk: a cnt may be recorded before the list is reached, and only then is
    // it known which objects surround it. With cnt 9 in the outermost object and cnt 2 in the
    // inner object holding the list, the depths are 1 and 2, so 2 wins.
    std::optional<const Json*> total() const
    {
        const Json* innermost = nullptr;
        std::size_t deepest = 0;
        Pick<const Json*> elsewhere;
        for (const auto& [depth, object, value] : candidates) {
            if (std::find(around.begin(), around.end(), object) != around.end()) {
                // Surrounding objects are nested in one another and so differ in depth; equal
                // depth means a second spelling of cnt in the same object, and the first is kept.
                if (!innermost || depth > deepest) {
                    innermost = value;
                    deepest = depth;
                }
            } else {
                elsewhere.offer(depth, object, value);
            }
        }
        if (innermost)
            return innermost;
        return elsewhere.unique();
    }
};

// Skips a matching member that is not a string and keeps looking; empty when none is found.
std::string text_of(const Json& object, std::string_view name)
{
    for (const auto& member : object.items()) {
        if (same_key(member.key(), name) && member.value().is_string())
            return utf8_to_local(member.value().get<std::string>());
    }
    return {};
}

// The first member with a matching name decides, even when it holds no number and the result is
// empty.
std::string digits_named(const Json& object, std::string_view name)
{
    for (const auto& member : object.items()) {
        if (same_key(member.key(), name))
            return digits_of(&member.value());
    }
    return {};
}

std::string written(const Json& value)
{
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

Meaning reference_reading(const Json& reply)
{
    Survey survey;
    survey.visit(reply, 1, false, nullptr);

    // An array holding visitors wins over a shallower one without them. When two such arrays tie,
    // there is no list at all; the choice does not fall back to `any_array`.
    const Pick<const Json*>& list_pick =
        survey.with_visitor.place ? survey.with_visitor : survey.any_array;
    std::optional<const Json*> list = list_pick.unique();
    // A list whose serialized text contains this run of dashes anywhere, nested values included,
    // is treated as not found.
    if (list && written(**list).find("-----") != std::string::npos)
        list.reset();
    bool no_visitors = false;
    // Without any visitor object, an unambiguous count of 0 means a known empty result rather than
    // an unreadable one. The check for digits matters because count_of also returns 0 for an empty
    // string.
    if (!survey.visitor_objects) {
        if (const auto count = survey.count_outside_arrays.unique()) {
            const std::string digits = digits_of(*count);
            no_visitors = !digits.empty() && count_of(digits) == 0;
        }
    }

    // Count and visitors are set together or not at all, so an unset pair stays distinct from zero
    // visitors.
    std::optional<int> count;
    std::optional<std::vector<VisitorRecord>> visitors;
    if (list) {
        TotalSearch search;
        search.list = *list;
        search.visit(reply, 1);
        const auto total = search.total();
        // A list with no usable total still reports a count, 0, whatever its length.
        count = total ? count_of(digits_of(*total)) : 0;
        visitors.emplace();
        for (const Json& element : **list) {
            if (!element.is_object())
                continue;
            VisitorRecord record;
            record.uv = text_of(element, "uv");
            record.cstatus = digits_named(element, "cstatus");
            record.couponId = digits_named(element, "couponid");
            record.locationName = text_of(element, "locationname");
            record.refType = text_of(element, "reftype");
            record.ip = text_of(element, "ip");
            record.cnt = digits_named(element, "cnt");
            // The separating space is always present, so the text is a single space when both
            // parts are missing.
            record.time_text = text_of(element, "logtime") + " " + text_of(element, "day");
            visitors->push_back(std::move(record));
        }
    } else if (no_visitors) {
        count = 0;
        visitors.emplace();
    }

    std::optional<std::vector<CouponRecord>> coupons;
    // An empty coupons array yields an empty list; a missing or tied one leaves the result unset.
    if (const auto array = survey.coupons.unique()) {
        coupons.emplace();
        for (const Json& element : **array) {
            if (!element.is_object())
                continue;
            CouponRecord record;
            record.name = text_of(element, "name");
            // A startfee of 100 with a discount of 20 reads "满100-减20"; a startfee of 0 reads
            // "无门槛-减20", with the fee itself left out.
            const std::string fee = digits_named(element, "startfee");
            record.condition =
                local_literal(fee == "0" ? "无门槛" : "满") + (fee == "0" ? "" : fee);
            record.condition += local_literal("-减") + digits_named(element, "discount");
            record.validity =
                text_of(element, "start_time") + local_literal("至") + text_of(element, "end_time");
            record.left_num = digits_named(element, "left_num");
            record.id = digits_named(element, "id");
            coupons->push_back(std::move(record));
        }
    }

    const auto message = survey.message.unique();
    return {count, visitors, coupons,
            message ? std::optional(utf8_to_local(*message)) : std::nullopt};
}
