#include "shop/reply_structure.h"

#include "text/code_units.h"

#include <algorithm>
#include <array>

namespace {

constexpr auto npos = std::string_view::npos;

// One bracket that is open at the walk's position.
struct Frame
{
    std::size_t open;
    char bracket;
    // The key whose value the bracket opens; nothing for an element of an array or the top level.
    std::optional<std::string_view> key;
};
using Stack = std::vector<Frame>;

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_space(std::string_view text, std::size_t at)
{
    while (at < text.size() && is_space(text[at]))
        ++at;
    return at;
}

// The offset of the quote that ends the string whose content begins at `begin`, or the text's
// size when the text ends inside it. A backslash escapes the character after it.
std::size_t string_end(std::string_view text, std::size_t begin)
{
    std::size_t at = begin;
    while (at < text.size() && text[at] != '"') {
        if (text[at] == '\\' && at + 1 < text.size())
            ++at;
        at += gbk_char_length(text, at);
    }
    return std::min(at, text.size());
}

// The bytes a walk has to look at: quotes, brackets, and the bytes that may lead a double-byte
// character, whose second byte may be a bracket.
constexpr std::array<bool, 256> kWalkStops = [] {
    std::array<bool, 256> stops{};
    for (const char c : {'"', '[', ']', '{', '}'})
        stops[static_cast<unsigned char>(c)] = true;
    for (std::size_t lead = 0x81; lead <= 0xFE; ++lead)
        stops[lead] = true;
    return stops;
}();

// The offset of the first byte from `at` on that a walk has to look at, or the text's size.
std::size_t next_stop(std::string_view text, std::size_t at)
{
    while (at < text.size() && !kWalkStops[static_cast<unsigned char>(text[at])])
        ++at;
    return at;
}

// What a walk tells its handler; each call returns whether the walk goes on. The stack's last
// frame is the bracket just opened, the one about to close, or the object that holds the key.
struct WalkHandler
{
    bool open(const Stack&) { return true; }
    bool close(const Stack&, std::size_t) { return true; }
    bool key(const Stack&, std::string_view, std::size_t) { return true; }
};

// Walks the reply's structure once, front to back; false when it nests deeper than the limit.
template <typename Handler> bool walk(std::string_view text, Handler& handler)
{
    Stack stack;
    std::optional<std::string_view> last_key;
    std::size_t last_value_at = npos;
    std::size_t at = 0;
    while ((at = next_stop(text, at)) < text.size()) {
        if (gbk_char_length(text, at) == 2) {
            at += 2;
            continue;
        }
        const char c = text[at];
        if (c == '"') {
            const std::size_t begin = at + 1;
            const std::size_t end = string_end(text, begin);
            at = end + 1;
            if (end >= text.size() || stack.empty() || stack.back().bracket != '{')
                continue;
            const std::size_t colon = skip_space(text, at);
            if (colon >= text.size() || text[colon] != ':')
                continue;
            const std::string_view key = text.substr(begin, end - begin);
            const std::size_t value_at = skip_space(text, colon + 1);
            if (!handler.key(stack, key, value_at))
                return true;
            last_key = key;
            last_value_at = value_at;
            at = colon + 1;
            continue;
        }
        if (c == '[' || c == '{') {
            if (stack.size() == kMaxReplyDepth)
                return false;
            stack.push_back({at, c, at == last_value_at ? last_key : std::nullopt});
            if (!handler.open(stack))
                return true;
        } else if ((c == ']' || c == '}') && !stack.empty()) {
            if (!handler.close(stack, at))
                return true;
            stack.pop_back();
        }
        ++at;
    }
    return true;
}

// The shallowest of the places offered, each with a value; the first value offered for a place
// is kept. Two different places equally shallow leave no unique one.
class ShallowestPick
{
  public:
    void offer(std::size_t depth, std::size_t place, std::size_t value)
    {
        if (!m_place || depth < m_depth) {
            m_depth = depth;
            m_place = place;
            m_value = value;
            m_close = npos;
            m_tied = false;
        } else if (depth == m_depth && place != *m_place) {
            m_tied = true;
        }
    }
    // A bracket at `place` closes at `at`. A place is offered only while its bracket is open, so
    // the pick's own close always comes after it was picked.
    void closed(std::size_t place, std::size_t at)
    {
        if (m_place == place)
            m_close = at;
    }
    bool offered() const { return m_place.has_value(); }
    std::optional<std::size_t> unique() const
    {
        return m_place && !m_tied ? std::optional(m_value) : std::nullopt;
    }
    // The unique pick as the bracketed part it opens.
    std::optional<Brackets> unique_brackets() const
    {
        return m_place && !m_tied ? std::optional(Brackets{*m_place, m_close}) : std::nullopt;
    }

  private:
    std::size_t m_depth = 0;
    std::optional<std::size_t> m_place;
    std::size_t m_value = 0;
    std::size_t m_close = npos;
    bool m_tied = false;
};

// A "uv" key of an object that is an element of an array: the key of a visitor in a list.
bool visitor_key(const Stack& stack, std::string_view key)
{
    return stack.size() >= 2 && stack[stack.size() - 2].bracket == '[' && key_is(key, "uv");
}

bool inside_an_array(const Stack& stack)
{
    return std::any_of(stack.begin(), stack.end(),
                       [](const Frame& frame) { return frame.bracket == '['; });
}

} // namespace

bool key_is(std::string_view key, std::string_view name)
{
    // A lead byte is never ASCII, so a double-byte character never equals a letter.
    return key.size() == name.size() &&
           std::equal(key.begin(), key.end(), name.begin(),
                      [](char a, char b) { return fold_ascii(a) == fold_ascii(b); });
}

std::optional<Brackets> visitor_list_brackets(std::string_view text)
{
    struct Handler : WalkHandler
    {
        ShallowestPick with_visitor;
        ShallowestPick any_array;
        bool open(const Stack& stack)
        {
            const Frame& top = stack.back();
            if (top.bracket == '[')
                any_array.offer(stack.size(), top.open, top.open);
            return true;
        }
        bool close(const Stack& stack, std::size_t at)
        {
            with_visitor.closed(stack.back().open, at);
            any_array.closed(stack.back().open, at);
            return true;
        }
        bool key(const Stack& stack, std::string_view key, std::size_t)
        {
            if (visitor_key(stack, key)) {
                const Frame& list = stack[stack.size() - 2];
                with_visitor.offer(stack.size() - 1, list.open, list.open);
            }
            return true;
        }
    } handler;
    if (!walk(text, handler))
        return std::nullopt;
    const ShallowestPick& pick =
        handler.with_visitor.offered() ? handler.with_visitor : handler.any_array;
    return pick.unique_brackets();
}

bool holds_visitor_objects(std::string_view text)
{
    struct Handler : WalkHandler
    {
        bool found = false;
        bool key(const Stack& stack, std::string_view key, std::size_t)
        {
            found = visitor_key(stack, key);
            return !found;
        }
    } handler;
    walk(text, handler);
    return handler.found;
}

std::optional<std::size_t> count_outside_arrays(std::string_view text)
{
    struct Handler : WalkHandler
    {
        ShallowestPick count;
        bool key(const Stack& stack, std::string_view key, std::size_t value_at)
        {
            if (key_is(key, "cnt") && !inside_an_array(stack))
                count.offer(stack.size(), stack.back().open, value_at);
            return true;
        }
    } handler;
    if (!walk(text, handler))
        return std::nullopt;
    return handler.count.unique();
}

std::optional<std::string_view> shallowest_quoted_value(std::string_view text, std::string_view key)
{
    struct Handler : WalkHandler
    {
        std::string_view text;
        std::string_view wanted;
        ShallowestPick value;
        bool key(const Stack& stack, std::string_view key, std::size_t value_at)
        {
            if (key_is(key, wanted) && quoted_value_at(text, value_at))
                value.offer(stack.size(), stack.back().open, value_at);
            return true;
        }
    } handler;
    handler.text = text;
    handler.wanted = key;
    if (!walk(text, handler))
        return std::nullopt;
    const auto value_at = handler.value.unique();
    return value_at ? quoted_value_at(text, *value_at) : std::nullopt;
}

std::optional<Brackets> keyed_array(std::string_view text, std::string_view key)
{
    struct Handler : WalkHandler
    {
        std::string_view wanted;
        ShallowestPick array;
        bool open(const Stack& stack)
        {
            const Frame& top = stack.back();
            if (top.bracket == '[' && top.key == wanted)
                array.offer(stack.size(), top.open, top.open);
            return true;
        }
        bool close(const Stack& stack, std::size_t at)
        {
            array.closed(stack.back().open, at);
            return true;
        }
    } handler;
    handler.wanted = key;
    if (!walk(text, handler))
        return std::nullopt;
    return handler.array.unique_brackets();
}

std::vector<Members> element_objects(std::string_view text, Brackets list)
{
    // Walked on its own, the list is the first frame and its elements the second.
    struct Handler : WalkHandler
    {
        std::size_t offset = 0;
        std::vector<Members> objects;
        Members members;
        bool open(const Stack& stack)
        {
            if (stack.size() == 2 && stack.back().bracket == '{')
                members.clear();
            return true;
        }
        bool close(const Stack& stack, std::size_t)
        {
            if (stack.size() == 2 && stack.back().bracket == '{')
                objects.push_back(std::move(members));
            return true;
        }
        bool key(const Stack& stack, std::string_view key, std::size_t value_at)
        {
            if (stack.size() == 2)
                members.push_back({key, offset + value_at});
            return true;
        }
    } handler;
    if (!list.closed())
        return {};
    handler.offset = list.open;
    walk(text.substr(list.open, list.close + 1 - list.open), handler);
    return std::move(handler.objects);
}

std::optional<std::size_t> total_count_at(std::string_view text, Brackets list)
{
    struct Candidate
    {
        std::size_t depth;
        std::size_t object;
        std::size_t value_at;
    };
    struct Handler : WalkHandler
    {
        std::string_view text;
        Brackets list;
        std::vector<std::size_t> around; // the objects around the list, outermost first
        std::vector<Candidate> candidates;
        bool open(const Stack& stack)
        {
            if (stack.back().open != list.open)
                return true;
            for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
                if (stack[i].bracket == '{')
                    around.push_back(stack[i].open);
            }
            return true;
        }
        bool key(const Stack& stack, std::string_view key, std::size_t value_at)
        {
            const auto key_at = static_cast<std::size_t>(key.data() - text.data());
            const bool in_list = key_at > list.open && key_at < list.close;
            if (!in_list && key_is(key, "cnt"))
                candidates.push_back({stack.size(), stack.back().open, value_at});
            return true;
        }
    } handler;
    handler.text = text;
    handler.list = list;
    if (!list.closed() || !walk(text, handler))
        return std::nullopt;

    const Candidate* innermost_around = nullptr;
    ShallowestPick elsewhere;
    for (const Candidate& candidate : handler.candidates) {
        if (std::binary_search(handler.around.begin(), handler.around.end(), candidate.object)) {
            if (!innermost_around || candidate.depth > innermost_around->depth)
                innermost_around = &candidate;
        } else {
            elsewhere.offer(candidate.depth, candidate.object, candidate.value_at);
        }
    }
    if (innermost_around)
        return innermost_around->value_at;
    return elsewhere.unique();
}

std::optional<std::string_view> quoted_value_at(std::string_view text, std::size_t at)
{
    // Neither a quote nor a line feed is ever the second byte of a double-byte character.
    if (at >= text.size() || text[at] != '"')
        return std::nullopt;
    const std::size_t end = text.find('"', at + 1);
    if (end == npos)
        return std::nullopt;
    const std::string_view value = text.substr(at + 1, end - at - 1);
    if (value.find('\n') != npos)
        return std::nullopt;
    return value;
}

std::string_view digits_at(std::string_view text, std::size_t at)
{
    const std::size_t begin = std::min(at, text.size());
    std::size_t end = begin;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return text.substr(begin, end - begin);
}
