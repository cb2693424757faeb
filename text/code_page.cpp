#include "text/code_page.h"

#include "text/code_units.h"

#include <bit>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace {

constexpr char16_t kReplacementCharacter = u'\uFFFD';
constexpr char kDefaultCharacter = '?';

std::u16string_view until_nul(const std::u16string& buffer)
{
    const std::u16string_view view(buffer);
    return view.substr(0, view.find(u'\0'));
}

const char* utf16_name()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// The local code page stands in for the system's ANSI and OEM code pages.
int resolve_code_page(int code_page)
{
    return code_page == 0 || code_page == 1 ? kCodePageGbk : code_page;
}

// One iconv descriptor per thread, code page and direction: a descriptor carries conversion
// state, so threads never share one, and opening one per call would cost more than the work.
class Converter final
{
  public:
    Converter(const char* to, const char* from) : m_descriptor(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_descriptor);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_descriptor != reinterpret_cast<iconv_t>(-1); }
    // The descriptor, back in its initial state.
    iconv_t reset()
    {
        iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr);
        return m_descriptor;
    }

  private:
    iconv_t m_descriptor;
};

Converter* converter(int code_page, bool to_utf16)
{
    thread_local std::map<std::pair<int, bool>, std::unique_ptr<Converter>> converters;
    auto& slot = converters[{code_page, to_utf16}];
    if (!slot) {
        const std::string name = "CP" + std::to_string(code_page);
        slot = to_utf16 ? std::make_unique<Converter>(utf16_name(), name.c_str())
                        : std::make_unique<Converter>(name.c_str(), utf16_name());
    }
    return slot->valid() ? slot.get() : nullptr;
}

// Bytes that one invalid or unmapped character at the start of `bytes` takes: a lead byte and a
// trail byte of code page 936 make one character; anything else is replaced byte by byte, so a
// stray lead byte never swallows the ASCII character after it.
size_t invalid_length(std::string_view bytes, int code_page)
{
    return code_page == kCodePageGbk ? gbk_char_length(bytes, 0) : 1;
}

// Runs `in` through `cd` into a text of `Out` units. Where iconv stops at a unit it cannot
// convert, `replace` gives the unit that stands for it and drops what it covers from the input.
template <class Out, class In, class Replace>
Out run_iconv(iconv_t cd, std::basic_string_view<In> in, std::size_t first_size, Replace replace)
{
    using OutUnit = typename Out::value_type;
    Out out(first_size, OutUnit{});
    size_t written = 0;
    while (!in.empty()) {
        char* source = reinterpret_cast<char*>(const_cast<In*>(in.data()));
        size_t source_left = in.size() * sizeof(In);
        char* target = reinterpret_cast<char*>(out.data() + written);
        size_t target_left = (out.size() - written) * sizeof(OutUnit);
        const size_t result = iconv(cd, &source, &source_left, &target, &target_left);
        const int error = errno;
        written = out.size() - target_left / sizeof(OutUnit);
        in.remove_prefix(in.size() - source_left / sizeof(In));
        if (result != static_cast<size_t>(-1))
            break;
        if (error == E2BIG) {
            out.resize(out.size() * 2 + 8);
            continue;
        }
        if (written == out.size())
            out.resize(out.size() * 2 + 8);
        out[written++] = replace(in);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(written);
    return out;
}

std::u16string decode_with_iconv(std::string_view bytes, int code_page)
{
    Converter* conv = converter(code_page, true);
    if (!conv)
        return {};
    // A byte of these code pages never yields more than one UTF-16 code unit.
    return run_iconv<std::u16string>(conv->reset(), bytes, bytes.size(),
                                     [code_page](std::string_view& rest) {
                                         // EILSEQ (invalid or unmapped) or EINVAL (cut off at
                                         // the end).
                                         rest.remove_prefix(invalid_length(rest, code_page));
                                         return kReplacementCharacter;
                                     });
}

std::string encode_with_iconv(std::u16string_view units, int code_page)
{
    Converter* conv = converter(code_page, false);
    if (!conv)
        return {};
    return run_iconv<std::string>(
        conv->reset(), units, units.size() * 2, [](std::u16string_view& rest) {
            // A character the code page lacks, or an unpaired
            // surrogate: one default character.
            const bool pair =
                rest.size() >= 2 && is_high_surrogate(rest[0]) && is_low_surrogate(rest[1]);
            rest.remove_prefix(pair ? 2 : 1);
            return kDefaultCharacter;
        });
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

} // namespace

std::u16string multibyte_to_utf16(const std::string& text, int code_page, bool use_code_page)
{
    const int source = use_code_page ? resolve_code_page(code_page) : kCodePageUtf8;
    const std::string_view bytes = until_nul(text);
    if (source == kCodePageUtf8)
        return decode_utf8(bytes);
    return decode_with_iconv(bytes, source);
}

std::string utf16_to_multibyte(const std::u16string& buffer, int code_page, bool use_code_page)
{
    const int target = use_code_page ? resolve_code_page(code_page) : kCodePageGbk;
    const std::u16string_view units = until_nul(buffer);
    if (target == kCodePageUtf8)
        return encode_utf8(units);
    return encode_with_iconv(units, target);
}

std::string local_to_utf8(const std::string& text)
{
    return utf16_to_multibyte(multibyte_to_utf16(text, kCodePageGbk, true), kCodePageUtf8, true);
}

std::string utf8_to_local(const std::string& text)
{
    return utf16_to_multibyte(multibyte_to_utf16(text, 0, false), kCodePageGbk, true);
}
