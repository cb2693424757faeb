#include "text/text_extract.h"

#include <algorithm>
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

} // namespace

// The input is split into a subject and two markers by its first bytes; whatever the bytes, the
// extractors must give parts of the subject and positions inside it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);
    const size_t left_size = std::min<size_t>(data[0] % 8, input.size());
    const size_t right_size = std::min<size_t>(data[1] % 8, input.size() - left_size);
    const std::string left = input.substr(0, left_size);
    const std::string right = input.substr(left_size, right_size);
    const std::string subject = input.substr(left_size + right_size);
    const int start = static_cast<int8_t>(data[2]);
    const bool ignore_case = (data[3] & 1) != 0;

    const int found = find_text(subject, left, start, ignore_case);
    check(found == 0 || (found >= 1 && static_cast<size_t>(found) <= subject.size() + 1));

    const std::string between = text_between(subject, left, right, start, ignore_case);
    check(subject.find(between) != std::string::npos);

    const std::string before = text_before(subject, right, start, ignore_case);
    check(subject.compare(0, before.size(), before) == 0);

    const std::string replaced = replace_quote_marker(subject);
    check(replaced.size() <= subject.size());
    return 0;
}
