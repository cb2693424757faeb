/*
 * Merges cookie texts and reads single values out of them. A merge strips the spaces, splits both
 * texts at ";", joins the items by name and writes them out again without repeats. Space handling
 * goes by characters of one or two bytes, while splitting and searching go by bytes. Names are
 * compared exactly, case included.
 */
#include "session/cookie_texts.h"

#include "text/text_extract.h"
#include "text/url_coding.h"

#include <string_view>

namespace {

const std::string_view kFullWidthSpace = "\xA1\xA1";

// The characters of a local text: a lead byte from 0x81 on takes the byte after it along.
std::vector<std::string_view> characters_of(std::string_view text)
{
    std::vector<std::string_view> characters;
    for (std::size_t at = 0; at < text.size();) {
        // A lead byte at the very end has no partner and counts as a character by itself.
        const bool double_byte =
            static_cast<unsigned char>(text[at]) >= 0x81 && at + 1 < text.size();
        const std::size_t length = double_byte ? 2 : 1;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

bool is_space(std::string_view character)
{
    return character == " " || character == kFullWidthSpace;
}

std::string without_spaces(const std::string& text)
{
    std::string kept;
    // A search by bytes would go wrong on B0 A1 A1 A1: it would find the wide space at the second
    // byte and tear the first character apart.
    for (const std::string_view character : characters_of(text)) {
        if (!is_space(character))
            kept += character;
    }
    return kept;
}

std::string trimmed(const std::string& text)
{
    const auto characters = characters_of(text);
    std::size_t first = 0;
    std::size_t last = characters.size();
    while (first < last && is_space(characters[first]))
        ++first;
    while (last > first && is_space(characters[last - 1]))
        --last;
    std::string kept;
    for (std::size_t i = first; i < last; ++i)
        kept += characters[i];
    return kept;
}

// Empty pieces between two separators count; a final separator is followed by none; the empty
// text has none.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    // "a;;b;" gives "a", "" and "b". The separator must not be empty, or the position would never
    // advance.
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(separator, at);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(at));
            break;
        }
        pieces.push_back(text.substr(at, end - at));
        at = end + separator.size();
    }
    return pieces;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

} // namespace

// The second text wins: "a=1; b=2" merged with "b=3; c=4" gives "b=3; c=4; a=1". Spaces inside
// values are lost as well.
std::string merge_cookie_texts(const std::string& first, const std::string& second)
{
    std::vector<std::string> merged = split(without_spaces(second), ";");
    for (const std::string& piece : split(without_spaces(first), ";")) {
        if (!has_cookie_named(merged, cookie_name_of(piece)))
            merged.push_back(piece);
    }
    // Dropped only after the merge, so that "b=deleted" in the second text first keeps out an
    // older "b=2" of the first.
    std::erase_if(merged, [](const std::string& piece) { return piece.ends_with("=deleted"); });
    return join_distinct(joined(merged, "; "), "; ");
}

// An item without "=" is its own name, since the search then yields the whole text.
std::string cookie_name_of(const std::string& item)
{
    return trimmed(item.substr(0, item.find('=')));
}

bool has_cookie_named(const std::vector<std::string>& items, const std::string& name)
{
    for (const std::string& item : items) {
        if (cookie_name_of(item) == name)
            return true;
    }
    return false;
}

// The first of several equal parts keeps its place. Whole parts are compared, so "a=1" and "a=2"
// both stay.
std::string join_distinct(const std::string& text, const std::string& separator)
{
    std::vector<std::string> kept;
    for (std::string& part : split(text, separator)) {
        if (index_of_text(kept, part) == -1)
            kept.push_back(std::move(part));
    }
    return joined(kept, separator);
}

// Positions count from 1, so the first item gives 1, not 0; -1 means absent.
int index_of_text(const std::vector<std::string>& list, const std::string& text)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

std::string cookie_value(const std::string& cookie_text, const std::string& name)
{
    // The appended ";" closes the last item too.
    return text_between(cookie_text + ";", name + "=", ";");
}

std::string account_name(const std::string& cookie_text)
{
    // Decoded before the lookup, so the value's end and the colon are sought in the decoded text.
    const std::string sn = cookie_value(url_decode(cookie_text, true), "sn");
    return find_text(sn, ":") > 0 ? text_before(sn, ":") : sn;
}
