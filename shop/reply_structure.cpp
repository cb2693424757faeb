#include "shop/reply_structure.h"

#include "text/code_units.h"

#include <algorithm>
#include <cstdint>
#include <rapidjson/reader.h>

namespace {

constexpr auto npos = std::string_view::npos;

// One bracket that is open at the walk's position.
struct Frame
{
    std::size_t open;
    char bracket;
    // The key whose value the bracket opens; nothing for an element of an array or the top level.
    std::optional<std::string> key;
};
using Stack = std::vector<Frame>;

// A value as the parser hands it over: its text lasts only as long as the call.
struct ValueView
{
    Value::Kind kind = Value::Kind::other;
    std::string_view text;
};

Value kept(const ValueView& value)
{
    return {value.kind, std::string(value.text)};
}

// What a walk tells its handler; each call returns whether the walk goes on. The stack's last
// frame is the bracket just opened, the one about to close, or the object that holds the member.
// A member is told once its value has begun, before the bracket it opens, if any; `key_at` is
// the offset of its key's opening quote.
struct WalkHandler
{
    bool open(const Stack&) { return true; }
    bool close(const Stack&, std::size_t) { return true; }
    bool member(const Stack&, std::string_view, std::size_t, const ValueView&) { return true; }
};

// The text a walk reads, parsed in place: the parser decodes each string and takes each number
// over its own bytes (a decoded string is never longer), so the walk parses a copy, and the
// parser keeps nothing on a stack of its own. The text ends at its NUL; offsets count from its
// start.
class InPlaceStream
{
  public:
    using Ch = char;
    explicit InPlaceStream(char* text) : m_head(text), m_read(text) {}
    Ch Peek() const { return *m_read; }
    Ch Take() { return *m_read++; }
    std::size_t Tell() const { return static_cast<std::size_t>(m_read - m_head); }
    Ch* PutBegin() { return m_write = m_read; }
    void Put(Ch c) { *m_write++ = c; }
    std::size_t PutEnd(Ch* begin) { return static_cast<std::size_t>(m_write - begin); }
    void Flush() {}

  private:
    char* m_head;
    char* m_read;
    char* m_write = nullptr;
};

} // namespace

// The parser reads a string or a number through a copy of the stream, which it gives back after
// the token; brackets it reads through the stream itself.
template <> struct rapidjson::StreamTraits<InPlaceStream>
{
    enum
    {
        copyOptimization = 1
    };
};

namespace {

// The parser's events as a walk's calls, with the offsets of brackets and keys in the text read:
// while a key is told, the stream still stands at the key's opening quote.
template <typename Handler> class Events
{
  public:
    Events(Handler& handler, const InPlaceStream& stream, std::size_t base)
        : m_handler(handler), m_stream(stream), m_base(base)
    {}

    bool Null() { return scalar({}); }
    bool Bool(bool) { return scalar({}); }
    // Numbers arrive as written (RawNumber); the parser still asks for these to exist.
    bool Int(int) { return scalar({}); }
    bool Uint(unsigned) { return scalar({}); }
    bool Int64(std::int64_t) { return scalar({}); }
    bool Uint64(std::uint64_t) { return scalar({}); }
    bool Double(double) { return scalar({}); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool)
    {
        return scalar({Value::Kind::number, {text, length}});
    }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return scalar({Value::Kind::text, {text, length}});
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        m_key.assign(text, length);
        m_key_at = offset();
        m_has_key = true;
        return true;
    }
    bool StartObject() { return start('{'); }
    bool EndObject(rapidjson::SizeType) { return end(); }
    bool StartArray() { return start('['); }
    bool EndArray(rapidjson::SizeType) { return end(); }

    bool too_deep() const { return m_too_deep; }

  private:
    std::size_t offset() const { return m_base + m_stream.Tell(); }

    bool scalar(const ValueView& value)
    {
        if (!m_has_key)
            return true;
        m_has_key = false;
        return m_handler.member(m_stack, m_key, m_key_at, value);
    }

    // The parser has just taken the bracket.
    bool start(char bracket)
    {
        std::optional<std::string> key;
        if (m_has_key) {
            m_has_key = false;
            if (!m_handler.member(m_stack, m_key, m_key_at, {}))
                return false;
            key = m_key;
        }
        if (m_stack.size() == kMaxReplyDepth) {
            m_too_deep = true;
            return false;
        }
        m_stack.push_back({offset() - 1, bracket, std::move(key)});
        return m_handler.open(m_stack);
    }

    bool end()
    {
        if (!m_handler.close(m_stack, offset() - 1))
            return false;
        m_stack.pop_back();
        return true;
    }

    Handler& m_handler;
    const InPlaceStream& m_stream;
    std::size_t m_base;
    Stack m_stack;
    std::string m_key;
    std::size_t m_key_at = 0;
    bool m_has_key = false;
    bool m_too_deep = false;
};

// Walks the reply's structure once, front to back, as far as it is JSON; false when it nests
// deeper than the limit. `base` is the offset of `text` in the whole reply.
template <typename Handler> bool walk(std::string_view text, Handler& handler, std::size_t base = 0)
{
    std::string copy(text);
    InPlaceStream stream(copy.data());
    Events<Handler> events(handler, stream, base);
    rapidjson::Reader reader;
    reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag>(stream,
                                                                                      events);
    return !events.too_deep();
}

// The shallowest of the places offered, each with a value; the first value offered for a place
// is kept. Two different places equally shallow leave no unique one. A value is made only when
// its place is taken.
template <typename V> class ShallowestPick
{
  public:
    template <typename Make> void offer(std::size_t depth, std::size_t place, Make make)
    {
        if (!m_place || depth < m_depth) {
            m_depth = depth;
            m_place = place;
            m_value = make();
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
    std::optional<V> unique() const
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
    V m_value{};
    std::size_t m_close = npos;
    bool m_tied = false;
};

// The place of an array offered to a pick of brackets.
struct Place
{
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

constexpr auto no_value = [] { return Place{}; };

} // namespace

bool key_is(std::string_view key, std::string_view name)
{
    return key.size() == name.size() &&
           std::equal(key.begin(), key.end(), name.begin(),
                      [](char a, char b) { return fold_ascii(a) == fold_ascii(b); });
}

std::string_view leading_digits(const Value& value)
{
    if (value.kind != Value::Kind::number)
        return {};
    const std::string_view text = value.text;
    const auto end =
        std::find_if(text.begin(), text.end(), [](char c) { return c < '0' || c > '9'; });
    return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

std::optional<Brackets> visitor_list_brackets(std::string_view text)
{
    struct Handler : WalkHandler
    {
        ShallowestPick<Place> with_visitor;
        ShallowestPick<Place> any_array;
        bool open(const Stack& stack)
        {
            const Frame& top = stack.back();
            if (top.bracket == '[')
                any_array.offer(stack.size(), top.open, no_value);
            return true;
        }
        bool close(const Stack& stack, std::size_t at)
        {
            with_visitor.closed(stack.back().open, at);
            any_array.closed(stack.back().open, at);
            return true;
        }
        bool member(const Stack& stack, std::string_view key, std::size_t, const ValueView&)
        {
            if (visitor_key(stack, key))
                with_visitor.offer(stack.size() - 1, stack[stack.size() - 2].open, no_value);
            return true;
        }
    } handler;
    if (!walk(text, handler))
        return std::nullopt;
    const ShallowestPick<Place>& pick =
        handler.with_visitor.offered() ? handler.with_visitor : handler.any_array;
    return pick.unique_brackets();
}

bool holds_visitor_objects(std::string_view text)
{
    struct Handler : WalkHandler
    {
        bool found = false;
        bool member(const Stack& stack, std::string_view key, std::size_t, const ValueView&)
        {
            found = visitor_key(stack, key);
            return !found;
        }
    } handler;
    walk(text, handler);
    return handler.found;
}

std::optional<Value> count_outside_arrays(std::string_view text)
{
    struct Handler : WalkHandler
    {
        ShallowestPick<Value> count;
        bool member(const Stack& stack, std::string_view key, std::size_t, const ValueView& value)
        {
            if (key_is(key, "cnt") && !inside_an_array(stack))
                count.offer(stack.size(), stack.back().open, [&] { return kept(value); });
            return true;
        }
    } handler;
    if (!walk(text, handler))
        return std::nullopt;
    return handler.count.unique();
}

std::optional<std::string> shallowest_text_value(std::string_view text, std::string_view key)
{
    struct Handler : WalkHandler
    {
        std::string_view wanted;
        ShallowestPick<std::string> value;
        bool member(const Stack& stack, std::string_view key, std::size_t, const ValueView& found)
        {
            if (found.kind == Value::Kind::text && key_is(key, wanted))
                value.offer(stack.size(), stack.back().open,
                            [&] { return std::string(found.text); });
            return true;
        }
    } handler;
    handler.wanted = key;
    if (!walk(text, handler))
        return std::nullopt;
    return handler.value.unique();
}

std::optional<Brackets> keyed_array(std::string_view text, std::string_view key)
{
    struct Handler : WalkHandler
    {
        std::string_view wanted;
        ShallowestPick<Place> array;
        bool open(const Stack& stack)
        {
            const Frame& top = stack.back();
            if (top.bracket == '[' && top.key == wanted)
                array.offer(stack.size(), top.open, no_value);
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
        bool member(const Stack& stack, std::string_view key, std::size_t, const ValueView& value)
        {
            if (stack.size() == 2)
                members.push_back({std::string(key), kept(value)});
            return true;
        }
    } handler;
    if (!list.closed())
        return {};
    walk(text.substr(list.open, list.close + 1 - list.open), handler, list.open);
    return std::move(handler.objects);
}

std::optional<Value> total_count_at(std::string_view text, Brackets list)
{
    struct Candidate
    {
        std::size_t depth;
        std::size_t object;
        Value value;
    };
    struct Handler : WalkHandler
    {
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
        bool member(const Stack& stack, std::string_view key, std::size_t key_at,
                    const ValueView& value)
        {
            const bool in_list = key_at > list.open && key_at < list.close;
            if (!in_list && key_is(key, "cnt"))
                candidates.push_back({stack.size(), stack.back().open, kept(value)});
            return true;
        }
    } handler;
    handler.list = list;
    if (!list.closed() || !walk(text, handler))
        return std::nullopt;

    const Candidate* innermost_around = nullptr;
    ShallowestPick<const Value*> elsewhere;
    for (const Candidate& candidate : handler.candidates) {
        if (std::binary_search(handler.around.begin(), handler.around.end(), candidate.object)) {
            if (!innermost_around || candidate.depth > innermost_around->depth)
                innermost_around = &candidate;
        } else {
            elsewhere.offer(candidate.depth, candidate.object, [&] { return &candidate.value; });
        }
    }
    if (innermost_around)
        return innermost_around->value;
    const auto picked = elsewhere.unique();
    return picked ? std::optional(**picked) : std::nullopt;
}
