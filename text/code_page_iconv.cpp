#include "text/code_page_system.h"
#include "text/code_units.h"

#include <bit>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

namespace {

const char* utf16_name()
{
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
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

} // namespace

std::u16string decode_with_system(std::string_view bytes, int code_page)
{
    Converter* conv = converter(code_page, true);
    if (!conv)
        return {};
    // A byte of these code pages never yields more than one UTF-16 code unit.
    return run_iconv<std::u16string>(conv->reset(), bytes, bytes.size(),
                                     [code_page](std::string_view& rest) {
                                         // EILSEQ (invalid or unmapped) or EINVAL (cut off at
                                         // the end).
                                         rest.remove_prefix(replaced_length(rest, code_page));
                                         return kReplacementCharacter;
                                     });
}

std::string encode_with_system(std::u16string_view units, int code_page)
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
