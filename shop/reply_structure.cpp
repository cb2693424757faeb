#include "shop/reply_structure.h"

#include "text/code_units.h"

#include <algorithm>
#include <strings.h>

namespace {

constexpr auto npos = std::string_view::npos;

bool opens(char c)
{
    return c == '[' || c == '{';
}

bool closes(char c)
{
    return c == ']' || c == '}';
}

// Calls on_byte(at) for each single-byte character outside quoted strings and
// on_string(begin, end) for the content of each quoted string, in the order of the text; a
// callback that returns false ends the walk. A string the text ends inside runs to its end.
template <typename OnByte, typename OnString>
void walk_reply(std::string_view text, OnByte on_byte, OnString on_string)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = gbk_char_length(text, at);
        if (length == 2) {
            at += 2;
            continue;
        }
        if (text[at] != '"') {
            if (!on_byte(at))
                return;
            ++at;
            continue;
        }
        const std::size_t begin = at + 1;
        std::size_t end = begin;
        while (end < text.size() && text[end] != '"') {
            if (text[end] == '\\' && end + 1 < text.size())
                ++end;
            end += gbk_char_length(text, end);
        }
        if (!on_string(begin, std::min(end, text.size())))
            return;
        at = end + 1;
    }
}

// Whether the quoted string that ends at `end` is followed by a colon, which makes it a key.
bool is_key(std::string_view text, std::size_t end)
{
    std::size_t next = end + 1;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
        ++next;
    return next < text.size() && text[next] == ':';
}

// The offset of the bracket that closes the one at `open`, or npos when the text ends first.
std::size_t closing_bracket(std::string_view text, std::size_t open)
{
    std::size_t depth = 0;
    std::size_t close = npos;
    walk_reply(
        text.substr(open),
        [&](std::size_t at) {
            const char c = text[open + at];
            if (opens(c))
                ++depth;
            else if (closes(c) && --depth == 0)
                close = open + at;
            return close == npos;
        },
        [](std::size_t, std::size_t) { return true; });
    return close;
}

} // namespace

ListBrackets visitor_list_brackets(std::string_view text)
{
    std::vector<std::size_t> open_brackets;
    std::size_t first_array = npos;
    std::size_t list = npos;
    walk_reply(
        text,
        [&](std::size_t at) {
            if (opens(text[at])) {
                open_brackets.push_back(at);
                if (text[at] == '[' && first_array == npos)
                    first_array = at;
            } else if (closes(text[at]) && !open_brackets.empty()) {
                open_brackets.pop_back();
            }
            return true;
        },
        [&](std::size_t begin, std::size_t end) {
            const std::size_t depth = open_brackets.size();
            if (end - begin == 2 && strncasecmp(text.data() + begin, "uv", 2) == 0 &&
                is_key(text, end) && depth >= 2 && text[open_brackets[depth - 1]] == '{' &&
                text[open_brackets[depth - 2]] == '[') {
                list = open_brackets[depth - 2];
                return false;
            }
            return true;
        });
    ListBrackets brackets;
    brackets.open = list != npos ? list : first_array;
    if (brackets.open != npos)
        brackets.close = closing_bracket(text, brackets.open);
    return brackets;
}

std::vector<std::string> flat_objects(std::string_view list)
{
    std::vector<std::string> objects;
    std::string object;
    std::size_t depth = 0;
    bool in_object = false;
    std::size_t copied = 0; // where the part of the object not yet copied begins
    walk_reply(
        list,
        [&](std::size_t at) {
            const char c = list[at];
            if (opens(c)) {
                if (depth == 0 && c == '{') {
                    in_object = true;
                    object.clear();
                    copied = at;
                } else if (depth == 1 && in_object) {
                    object.append(list.substr(copied, at - copied));
                }
                ++depth;
            } else if (closes(c) && depth > 0) {
                --depth;
                if (depth == 1 && in_object) {
                    copied = at + 1;
                } else if (depth == 0 && in_object) {
                    object.append(list.substr(copied, at + 1 - copied));
                    objects.push_back(object);
                    in_object = false;
                }
            }
            return true;
        },
        [](std::size_t, std::size_t) { return true; });
    return objects;
}
