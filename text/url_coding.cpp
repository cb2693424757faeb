/*
 * Both encoders share one loop, percent_encode, and differ in the bytes they let through as they
 * are. The decoder is a single pass that treats "%" as the start of an escape only when two
 * hexadecimal digits follow. Code page conversion stays outside these loops: it comes before
 * encoding and after decoding, so the escapes stand for single bytes of the converted text.
 */
#include "text/url_coding.h"

#include "text/code_page.h"
#include "text/code_units.h"

#include <string_view>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool is_digit_or_letter(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

template <typename Keep> std::string percent_encode(std::string_view bytes, Keep keep)
{
    std::string result;
    // Three characters for each byte is the longest result, so the string does not grow inside the
    // loop.
    result.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, so that a byte from 0x80 up gives table indexes of 0 to 15: 0xE4 becomes
        // "%E4".
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            result.push_back(c);
        } else {
            result.push_back('%');
            result.push_back(kHexDigits[byte >> 4]);
            result.push_back(kHexDigits[byte & 0x0F]);
        }
    }
    return result;
}

} // namespace

std::string url_encode(const std::string& text, bool keep_unreserved, bool to_utf8)
{
    // Held in a local of its own, because the view below points into it until the encoding is
    // done.
    const std::string utf8 = to_utf8 ? local_to_utf8(text) : std::string();
    const std::string_view bytes = to_utf8 ? std::string_view(utf8) : until_nul(text);
    return percent_encode(bytes, [keep_unreserved](unsigned char byte) {
        return keep_unreserved && (byte == '-' || byte == '.' || is_digit_or_letter(byte));
    });
}

std::string url_decode(const std::string& text, bool to_local)
{
    const std::string_view source = until_nul(text);
    std::string result;
    result.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        // An escape needs two more characters: in "%4" at the end of the text the "%" is kept as
        // it is.
        const int high = c == '%' && i + 2 < source.size() ? hex_value(source[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(source[i + 2]) : -1;
        if (low < 0) {
            // Not an escape: a "%" without two hexadecimal digits after it stays as it is (as
            // browsers decode URLs), and decoding goes on with the byte after it.
            result.push_back(c);
            continue;
        }
        if (high != 0 || low != 0)
            result.push_back(static_cast<char>(high * 16 + low));
        // Passes the two digits, and the loop's own step passes the "%"; a dropped "%00" is
        // skipped the same way.
        i += 2;
    }
    // Converted only as a whole, since one UTF-8 character may be spread over several escapes.
    return to_local ? utf8_to_local(result) : result;
}

std::string encode_query_value(const std::string& value)
{
    return percent_encode(until_nul(value), [](unsigned char byte) {
        return byte == '-' || byte == '.' || byte == '_' || byte == '~' || is_digit_or_letter(byte);
    });
}
