#include "text/regex_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include "text/code_page.h"
#include "text/code_units.h"
#include "text/text_extract.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <pcre2.h>
#include <string_view>
#include <vector>

namespace {

// Bounds on one search, so that no pattern or subject can hang or exhaust the process; a search
// that reaches one fails like an invalid pattern. The match limit counts the steps of one attempt
// at one start position and the heap limit (KiB) bounds its backtracking memory. PCRE2 resets
// the step count at every start position, so a single call can still take quadratic time: the
// time limit, checked from automatic callouts, bounds the whole search. The span limit bounds the
// stored results (matches times groups).
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kHeapLimitKib = 64 * 1024;
constexpr std::chrono::milliseconds kTimeLimit{2000};
constexpr uint32_t kCalloutsPerClockCheck = 1024;
constexpr size_t kMaxStoredSpans = size_t{1} << 22;

constexpr uint32_t kUnset = std::numeric_limits<uint32_t>::max();

struct CodeDeleter
{
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextDeleter
{
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchContextDeleter
{
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter
{
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

struct Deadline
{
    std::chrono::steady_clock::time_point at;
    uint32_t callouts = 0;
};

// Called before every item of the pattern; abandons the search once its time is up.
int check_deadline(pcre2_callout_block* /*block*/, void* data)
{
    auto* deadline = static_cast<Deadline*>(data);
    if (++deadline->callouts % kCalloutsPerClockCheck == 0 &&
        std::chrono::steady_clock::now() > deadline->at)
        return PCRE2_ERROR_CALLOUT;
    return 0;
}

std::string to_local(std::u16string_view units)
{
    return utf16_to_multibyte(std::u16string(units), kCodePageGbk, true);
}

// Code units [start, end) of a match or group in the subject; kUnset for a group that took no
// part in the match.
struct Span
{
    uint32_t start = kUnset;
    uint32_t end = kUnset;
    bool unset() const { return start == kUnset; }
};

// The local text of `span`, and its byte offset in the local subject when asked for; the empty
// text and -1 when there is no such span.
std::string span_text(const Span* span, std::u16string_view subject, int* position)
{
    if (!span || span->unset()) {
        if (position)
            *position = -1;
        return {};
    }
    if (position)
        *position = static_cast<int>(to_local(subject.substr(0, span->start)).size());
    return to_local(subject.substr(span->start, span->end - span->start));
}

} // namespace

// The outcome of one search, shared by copies of the matcher and never changed.
struct RegexMatcher::Results
{
    std::string pattern; // after the quote-marker replacement
    bool succeeded = false;
    size_t groups = 0; // capture groups of the pattern
    // Match k's whole span at [k * (groups + 1)], then its groups in order.
    std::vector<Span> spans;

    int match_count() const { return static_cast<int>(spans.size() / (groups + 1)); }
    const Span* span(int index, int group) const
    {
        if (!succeeded || index < 1 || index > match_count() || group < 0 ||
            static_cast<size_t>(group) > groups)
            return nullptr;
        return &spans[static_cast<size_t>(index - 1) * (groups + 1) + static_cast<size_t>(group)];
    }
};

RegexMatcher::RegexMatcher() = default;
RegexMatcher::~RegexMatcher() = default;
RegexMatcher::RegexMatcher(const RegexMatcher& other) = default;
RegexMatcher& RegexMatcher::operator=(const RegexMatcher& other) = default;

bool RegexMatcher::search(const std::string& pattern, const std::string& subject,
                          bool case_sensitive, bool multiline, bool global, bool quote_marker)
{
    m_results.reset();
    m_subject.clear();

    auto results = std::make_shared<Results>();
    results->pattern = quote_marker ? replace_quote_marker(pattern) : std::string(pattern.c_str());
    m_results = results;
    m_subject = multibyte_to_utf16(subject, kCodePageGbk, true);
    if (m_subject.size() >= kUnset)
        return false;

    uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF |
                       PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_BACKSLASH_C | PCRE2_AUTO_CALLOUT;
    if (!case_sensitive)
        options |= PCRE2_CASELESS;
    // As in ECMAScript: without multiline "$" matches only at the very end; with it "^" also
    // matches after a line feed that ends the subject.
    options |= multiline ? PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX : PCRE2_DOLLAR_ENDONLY;

    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compile_context(
        pcre2_compile_context_create(nullptr));
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> match_context(
        pcre2_match_context_create(nullptr));
    if (!compile_context || !match_context)
        return false;
    pcre2_set_newline(compile_context.get(), PCRE2_NEWLINE_LF);
    pcre2_set_match_limit(match_context.get(), kMatchLimit);
    pcre2_set_heap_limit(match_context.get(), kHeapLimitKib);
    Deadline deadline{std::chrono::steady_clock::now() + kTimeLimit};
    pcre2_set_callout(match_context.get(), check_deadline, &deadline);

    const std::u16string pattern16 = multibyte_to_utf16(results->pattern, kCodePageGbk, true);
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern16.data()), pattern16.size(), options,
                      &error_code, &error_offset, compile_context.get()));
    if (!code)
        return false;
    uint32_t capture_count = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &capture_count);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match_data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match_data)
        return false;

    const auto* subject16 = reinterpret_cast<PCRE2_SPTR>(m_subject.data());
    const size_t length = m_subject.size();
    const size_t spans_per_match = size_t{capture_count} + 1;
    std::vector<Span> spans;
    uint32_t match_options = 0;
    size_t start = 0;
    while (start <= length) {
        const int rc = pcre2_match(code.get(), subject16, length, start, match_options,
                                   match_data.get(), match_context.get());
        // The subject is checked for valid UTF-16 once, not again for every match.
        match_options |= PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0 || spans.size() + spans_per_match > kMaxStoredSpans)
            return false;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match_data.get());
        for (size_t group = 0; group < spans_per_match; ++group) {
            const PCRE2_SIZE begin = ovector[2 * group];
            if (group < static_cast<size_t>(rc) && begin != PCRE2_UNSET)
                spans.push_back(
                    {static_cast<uint32_t>(begin), static_cast<uint32_t>(ovector[2 * group + 1])});
            else
                spans.push_back({});
        }
        if (!global)
            break;
        // The next attempt starts where this match ended; after an empty match it moves on by
        // one character first, as ECMAScript engines do.
        size_t next = ovector[1];
        if (ovector[1] <= ovector[0]) {
            next = ovector[0];
            if (next >= length)
                break;
            next += is_high_surrogate(m_subject[next]) && next + 1 < length &&
                            is_low_surrogate(m_subject[next + 1])
                        ? 2
                        : 1;
        }
        start = next;
    }

    results->groups = capture_count;
    results->spans = std::move(spans);
    results->succeeded = true;
    return true;
}

std::string RegexMatcher::pattern_text() const
{
    return m_results ? m_results->pattern : std::string();
}

std::string RegexMatcher::replace(const std::string& replacement) const
{
    if (!m_results || !m_results->succeeded)
        return {};
    const Results& results = *m_results;
    const std::u16string_view subject(m_subject);
    const std::u16string with = multibyte_to_utf16(replacement, kCodePageGbk, true);
    const size_t groups = results.groups;

    auto text_of = [&](const Span& span) {
        return span.unset() ? std::u16string_view()
                            : subject.substr(span.start, span.end - span.start);
    };

    std::u16string out;
    out.reserve(subject.size());
    size_t copied = 0;
    for (int index = 1; index <= results.match_count(); ++index) {
        const Span& whole = *results.span(index, 0);
        if (whole.start >= copied)
            out.append(subject.substr(copied, whole.start - copied));
        copied = std::max<size_t>(copied, whole.end);
        // ECMAScript substitution: $$, $&, $`, $', $n and $nn; anything else is literal.
        for (size_t i = 0; i < with.size(); ++i) {
            const char16_t c = with[i];
            const char16_t next = i + 1 < with.size() ? with[i + 1] : u'\0';
            if (c != u'$' || next == u'\0') {
                out.push_back(c);
            } else if (next == u'$') {
                out.push_back(u'$');
                ++i;
            } else if (next == u'&') {
                out.append(text_of(whole));
                ++i;
            } else if (next == u'`') {
                out.append(subject.substr(0, whole.start));
                ++i;
            } else if (next == u'\'') {
                out.append(subject.substr(whole.end));
                ++i;
            } else if (next >= u'0' && next <= u'9') {
                const size_t one = next - u'0';
                const char16_t after = i + 2 < with.size() ? with[i + 2] : u'\0';
                const size_t two = after >= u'0' && after <= u'9' ? one * 10 + (after - u'0') : 0;
                if (two >= 1 && two <= groups) {
                    out.append(text_of(*results.span(index, static_cast<int>(two))));
                    i += 2;
                } else if (one >= 1 && one <= groups) {
                    out.append(text_of(*results.span(index, static_cast<int>(one))));
                    ++i;
                } else {
                    out.push_back(c);
                }
            } else {
                out.push_back(c);
            }
        }
    }
    out.append(subject.substr(copied));
    return to_local(out);
}

int RegexMatcher::match_count() const
{
    return m_results && m_results->succeeded ? m_results->match_count() : 0;
}

std::string RegexMatcher::match_text(int index, int* position) const
{
    return span_text(m_results ? m_results->span(index, 0) : nullptr, m_subject, position);
}

std::string RegexMatcher::group_text(int index, int group, int* position) const
{
    const Span* span = m_results && group >= 1 ? m_results->span(index, group) : nullptr;
    return span_text(span, m_subject, position);
}

int RegexMatcher::group_count() const
{
    return match_count() > 0 ? static_cast<int>(m_results->groups) : 0;
}
