#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the parts of a JSON reply lie and what its values say, read by a JSON parser's events
// over the reply as repaired_json gives it (UTF-8, offsets in bytes). Each function reads the
// reply once, front to back, so its cost is linear in the reply's length whatever the reply
// holds; every escape is decoded. A reply that is cut short or stops being JSON is read as far as
// it goes: the parts before that point count. What a reply means never depends on the order of an
// object's keys: where two places would fit equally well, none is taken.

// Deeper nesting than any reply of the service needs; a reply nested deeper has no parts.
inline constexpr std::size_t kMaxReplyDepth = 512;

struct Brackets
{
    std::size_t open = std::string_view::npos;
    // npos when the reply ends before the bracketed part does (a reply cut short).
    std::size_t close = std::string_view::npos;
    bool closed() const { return close != std::string_view::npos; }
};

// A member's value: a string (decoded, UTF-8), a number as written, or anything else.
struct Value
{
    enum class Kind
    {
        text,
        number,
        other
    };
    Kind kind = Kind::other;
    std::string text;
};

// The visitor list: the shallowest array with an element that is an object carrying a "uv" key
// (in any case) of its own; without one anywhere, the shallowest array. Nothing when there is no
// such array or two of them are equally shallow.
std::optional<Brackets> visitor_list_brackets(std::string_view text);

// Whether any array has an element that is an object carrying a "uv" key (in any case) of its
// own: whether the reply lists visitors anywhere.
bool holds_visitor_objects(std::string_view text);

// The value of the shallowest "cnt" key (in any case) that lies in no array: the reply's own
// count where it has no visitor list. Nothing when there is none or two are equally shallow.
std::optional<Value> count_outside_arrays(std::string_view text);

// The value of the shallowest key named `key` (in any case) whose value is a string. Nothing when
// there is none or two are equally shallow.
std::optional<std::string> shallowest_text_value(std::string_view text, std::string_view key);

// The shallowest array that is the value of `key` (exact case); nothing when there is none or two
// are equally shallow.
std::optional<Brackets> keyed_array(std::string_view text, std::string_view key);

// One member of an object: its key (decoded) and its value.
struct Member
{
    std::string key;
    Value value;
};
using Members = std::vector<Member>;

// The members of each object that is an element of the closed array `list`, objects in order and
// members in order; what an element nests is not its own, so its members are left out.
std::vector<Members> element_objects(std::string_view text, Brackets list);

// The value of the "cnt" key (in any case) that belongs to the whole reply rather than to an
// entry of the closed list `list`: the one of the innermost object around the list that has one,
// or else the shallowest one elsewhere outside the list. Nothing when there is none or two are
// equally fitting.
std::optional<Value> total_count_at(std::string_view text, Brackets list);

// Whether an object's key is `name`, with the case of ASCII letters ignored.
bool key_is(std::string_view key, std::string_view name);

// The run of ASCII digits a value begins with, when it is a number (possibly empty).
std::string_view leading_digits(const Value& value);
