#include "text/code_page.h"

#include "text/code_page_system.h"
#include "text/code_units.h"

#include <algorithm>
#include <string_view>

namespace {

std::u16string_view until_nul(const std::u16string& buffer)
{
    const std::u16string_view view(buffer);
    return view.substr(0, view.find(u'\0'));
}

// The local code page stands in for the system's ANSI and OEM code pages.
int resolve_code_page(int code_page)
{
    return code_page == 0 || code_page == 1 ? kCodePageGbk : code_page;
}

// UTF-8 to UTF-16; each maximal ill-formed subsequence becomes one U+FFFD.
std::u16string decode_utf8(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        char32_t code = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        size_t taken = 1;
        while (taken < length && i + taken < n) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + taken]);
            if (next < low || next > high)
                break;
            code = (code << 6) | (next & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++taken;
        }
        i += taken;
        if (taken < length) {
            out.push_back(kReplacementCharacter);
        } else if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string encode_utf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size() * 3);
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t code = units[i];
        if (is_high_surrogate(units[i]) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (is_high_surrogate(units[i]) || is_low_surrogate(units[i])) {
            code = kReplacementCharacter;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

// ASCII stretches shorter than this are converted with the bytes around them: one more call of the
// conversion would cost more than the stretch takes to convert.
constexpr std::size_t kCopiedAsciiLength = 64;

bool is_ascii(char byte)
{
    return static_cast<unsigned char>(byte) < 0x80;
}

// `bytes` through `convert` (a conversion between code page 936 and UTF-8), with long ASCII
// stretches copied as they stand: an ASCII byte is the same character in both, and a UTF-8
// sequence, valid or not, never takes one in. The first byte of a stretch stays with the bytes
// before it, whose code page 936 character it may end, and the last with the bytes after it, whose
// combining marks Windows composes with it.
template <typename Convert>
std::string convert_around_ascii(std::string_view bytes, Convert convert)
{
    std::string out;
    std::size_t unwritten = 0;
    // A stretch long enough to copy holds one of the bytes probed, so text without one costs a
    // probe per kCopiedAsciiLength bytes.
    for (std::size_t probe = 0; probe < bytes.size(); probe += kCopiedAsciiLength) {
        if (!is_ascii(bytes[probe]))
            continue;
        std::size_t begin = probe;
        while (begin > 0 && is_ascii(bytes[begin - 1]))
            --begin;
        const auto end = static_cast<std::size_t>(
            std::find_if_not(bytes.begin() + probe, bytes.end(), is_ascii) - bytes.begin());
        const std::size_t copy_begin = begin == 0 ? 0 : begin + 1;
        const std::size_t copy_end = end == bytes.size() ? end : end - 1;
        if (copy_end >= copy_begin + kCopiedAsciiLength) {
            if (copy_begin > unwritten)
                out += convert(bytes.substr(unwritten, copy_begin - unwritten));
            out += bytes.substr(copy_begin, copy_end - copy_begin);
            unwritten = copy_end;
        }
        // The byte at `end` is not ASCII: the next stretch begins after it.
        probe = end;
    }
    if (unwritten == 0)
        return convert(bytes);
    if (unwritten < bytes.size())
        out += convert(bytes.substr(unwritten));
    return out;
}

} // namespace

std::u16string multibyte_to_utf16(const std::string& text, int code_page, bool use_code_page)
{
    const int source = use_code_page ? resolve_code_page(code_page) : kCodePageUtf8;
    const std::string_view bytes = until_nul(text);
    if (source == kCodePageUtf8)
        return decode_utf8(bytes);
    return decode_with_system(bytes, source);
}

std::string utf16_to_multibyte(const std::u16string& buffer, int code_page, bool use_code_page)
{
    const int target = use_code_page ? resolve_code_page(code_page) : kCodePageGbk;
    const std::u16string_view units = until_nul(buffer);
    if (target == kCodePageUtf8)
        return encode_utf8(units);
    return encode_with_system(units, target);
}

std::string local_to_utf8(const std::string& text)
{
    return convert_around_ascii(until_nul(text), [](std::string_view local) {
        return encode_utf8(decode_with_system(local, kCodePageGbk));
    });
}

std::string utf8_to_local(const std::string& text)
{
    return convert_around_ascii(until_nul(text), [](std::string_view utf8) {
        return encode_with_system(decode_utf8(utf8), kCodePageGbk);
    });
}
