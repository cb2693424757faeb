#include "shop/response_parsers.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Arbitrary converted replies through every parser of the shop client.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    parse_coupons(text);
    parse_message(text);
    const std::string rewritten = rewrite_list_brackets(text);
    if (const auto count = parse_visitor_count(rewritten))
        page_count_for(*count);
    parse_visitor_page(rewritten);
    return 0;
}
