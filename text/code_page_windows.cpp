#include "text/code_page_system.h"

#include <climits>
#include <cstddef>
#include <vector>
#include <windows.h>

namespace {

// A text longer than one call of the system can take goes through in parts.
constexpr std::size_t kMaxCallLength = INT_MAX / 4;

// Whether Windows converts `bytes` whole, with no invalid or unmapped character, into `out`.
bool decode_whole(std::string_view bytes, int code_page, std::u16string& out)
{
    const int length = static_cast<int>(bytes.size());
    const int needed =
        MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (needed <= 0)
        return false;
    const std::size_t written = out.size();
    out.resize(written + static_cast<std::size_t>(needed));
    MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length,
                        reinterpret_cast<wchar_t*>(out.data() + written), needed);
    return true;
}

// The characters `starts[first]` to `starts[last]` (byte offsets) of `bytes`, converted where
// Windows can and replaced one by one where it cannot: a part that fails is halved until the
// characters that fail stand alone, so a text with a few bad characters costs a few calls more.
void decode_characters(std::string_view bytes, const std::vector<std::size_t>& starts,
                       std::size_t first, std::size_t last, int code_page, std::u16string& out)
{
    const std::string_view part = bytes.substr(starts[first], starts[last] - starts[first]);
    if (part.size() <= kMaxCallLength && decode_whole(part, code_page, out))
        return;
    if (last - first == 1) {
        out.push_back(kReplacementCharacter);
        return;
    }
    const std::size_t middle = first + (last - first) / 2;
    decode_characters(bytes, starts, first, middle, code_page, out);
    decode_characters(bytes, starts, middle, last, code_page, out);
}

// Characters the code page lacks become the default character, never a look-alike (no "best
// fit"). Into the local code page, a character followed by combining marks becomes the
// precomposed character where there is one, as the program always converted there.
DWORD encode_flags(int code_page)
{
    return WC_NO_BEST_FIT_CHARS | (code_page == kCodePageGbk ? WC_COMPOSITECHECK : 0);
}

// A run without surrogates through Windows' conversion.
void encode_run(std::u16string_view units, int code_page, std::string& out)
{
    if (units.empty())
        return;
    const auto* source = reinterpret_cast<const wchar_t*>(units.data());
    const int length = static_cast<int>(units.size());
    const char default_character[] = {kDefaultCharacter, '\0'};
    const DWORD flags = encode_flags(code_page);
    const int needed = WideCharToMultiByte(code_page, flags, source, length, nullptr, 0,
                                           default_character, nullptr);
    if (needed <= 0)
        return;
    const std::size_t written = out.size();
    out.resize(written + static_cast<std::size_t>(needed));
    WideCharToMultiByte(code_page, flags, source, length, out.data() + written, needed,
                        default_character, nullptr);
}

bool is_surrogate(char16_t unit)
{
    return is_high_surrogate(unit) || is_low_surrogate(unit);
}

} // namespace

std::u16string decode_with_system(std::string_view bytes, int code_page)
{
    std::u16string out;
    if (bytes.empty())
        return out;
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < bytes.size(); at += replaced_length(bytes.substr(at), code_page))
        starts.push_back(at);
    starts.push_back(bytes.size());
    out.reserve(bytes.size());
    decode_characters(bytes, starts, 0, starts.size() - 1, code_page, out);
    return out;
}

// Windows would turn each half of a surrogate pair into a default character of its own, so the
// surrogates are replaced here: a pair by one default character, as iconv does, since code page
// 936 has no characters beyond the Basic Multilingual Plane.
std::string encode_with_system(std::u16string_view units, int code_page)
{
    std::string out;
    out.reserve(units.size() * 2);
    std::size_t at = 0;
    while (at < units.size()) {
        std::size_t end = at;
        while (end < units.size() && end - at < kMaxCallLength && !is_surrogate(units[end]))
            ++end;
        encode_run(units.substr(at, end - at), code_page, out);
        at = end;
        if (at < units.size() && is_surrogate(units[at])) {
            const bool pair = at + 1 < units.size() && is_high_surrogate(units[at]) &&
                              is_low_surrogate(units[at + 1]);
            out.push_back(kDefaultCharacter);
            at += pair ? 2 : 1;
        }
    }
    return out;
}
