#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Where the parts of a JSON-shaped reply (a local text) lie. Brackets and keys count only outside
// quoted strings, and double-byte characters are stepped over, so neither a bracket in a text
// value nor a trail byte that equals one is taken for structure.

struct ListBrackets
{
    std::size_t open = std::string_view::npos;
    // npos when the reply ends before the list does (a reply cut short).
    std::size_t close = std::string_view::npos;
};

// The visitor list of a reply: the array whose elements include the first object with a "uv"
// key (in any case), or the reply's first array when no object has one.
ListBrackets visitor_list_brackets(std::string_view text);

// The objects that are elements of a list's text (what lies between its brackets), in order;
// every array or object nested in one is left out, so that no field is read from inside it.
std::vector<std::string> flat_objects(std::string_view list);
