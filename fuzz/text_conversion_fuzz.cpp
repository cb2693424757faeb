#include "text/code_page.h"
#include "text/url_coding.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool is_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The buffer with each unpaired surrogate replaced by U+FFFD, as UTF-8 output must show it.
std::u16string without_unpaired_surrogates(const std::u16string& units)
{
    std::u16string result;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            result.push_back(unit);
            result.push_back(units[++i]);
        } else {
            result.push_back(is_surrogate(unit) ? u'\uFFFD' : unit);
        }
    }
    return result;
}

bool is_upper_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Whether `text` is made only of "%XX" escapes and the characters an encoder may keep.
bool only_encoded_bytes(const std::string& text, bool keep_query_characters)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !is_upper_hex(text[i + 1]) || !is_upper_hex(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!alnum && c != '-' && c != '.' && !(keep_query_characters && (c == '_' || c == '~')))
            return false;
    }
    return true;
}

} // namespace

// The input read as a local text, as UTF-8, and as UTF-16: conversions never stop early and
// round-trip where they must, the conversions between local texts and UTF-8 give what the decode
// and encode through UTF-16 give, and URL coding round-trips.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string text(input.c_str());

    // As a local text: a text without invalid or unmapped bytes comes back unchanged.
    const std::u16string units = multibyte_to_utf16(input, kCodePageGbk, true);
    check(units.find(u'\0') == std::u16string::npos);
    check(units.size() <= text.size());
    const std::string local_again = utf16_to_multibyte(units, kCodePageGbk, true);
    if (units.find(u'\uFFFD') == std::u16string::npos)
        check(local_again == text);
    const std::string utf8 = local_to_utf8(input);
    check(utf8 == utf16_to_multibyte(units, kCodePageUtf8, true));
    check(utf8_to_local(utf8) == local_again);
    check(multibyte_to_utf16(utf8, kCodePageUtf8, true) == units);

    // As UTF-8: decoding is idempotent through a re-encoding.
    const std::u16string decoded = multibyte_to_utf16(input, 0, false);
    check(decoded.find(u'\0') == std::u16string::npos);
    const std::string reencoded = utf16_to_multibyte(decoded, kCodePageUtf8, true);
    check(multibyte_to_utf16(reencoded, kCodePageUtf8, true) == decoded);
    if (decoded.find(u'\uFFFD') == std::u16string::npos)
        check(reencoded == text);
    const std::string local = utf8_to_local(input);
    check(local == utf16_to_multibyte(decoded, kCodePageGbk, true));
    check(local.find('\0') == std::string::npos);

    // As UTF-16: unpaired surrogates become U+FFFD in UTF-8 and "?" locally.
    std::u16string raw(size / 2, u'\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::u16string raw_text(raw.c_str());
    const std::string raw_utf8 = utf16_to_multibyte(raw, kCodePageUtf8, true);
    check(multibyte_to_utf16(raw_utf8, kCodePageUtf8, true) ==
          without_unpaired_surrogates(raw_text));
    const std::string raw_local = utf16_to_multibyte(raw, kCodePageGbk, true);
    check(raw_local.size() <= 2 * raw_text.size());
    check(raw_local.find('\0') == std::string::npos);

    // URL coding.
    for (const bool keep : {false, true}) {
        const std::string encoded = url_encode(input, keep);
        check(only_encoded_bytes(encoded, false));
        check(url_decode(encoded) == text);
    }
    const std::string query = encode_query_value(input);
    check(only_encoded_bytes(query, true));
    check(url_decode(query) == text);
    check(url_decode(url_encode(input, false, true), true) == local_again);
    const std::string decoded_url = url_decode(input);
    check(decoded_url.size() <= text.size());
    check(url_decode(input, true) == utf8_to_local(decoded_url));
    return 0;
}
