#pragma once

#include <string>

// Percent-encodes every byte, or keeps "-", ".", digits and ASCII letters when `keep_unreserved`;
// with `to_utf8` the local text is converted to UTF-8 first.
std::string url_encode(const std::string& text, bool keep_unreserved = false, bool to_utf8 = false);

// Decodes "%XX" (any case); "+" stays "+", a decoded zero byte is dropped; with `to_local` the
// result is converted from UTF-8 to the local code page.
std::string url_decode(const std::string& text, bool to_local = false);

// Percent-encodes a value for a query string or form body, keeping the unreserved characters
// "-", ".", "_", "~", digits and ASCII letters, so that no value can add or change a parameter.
std::string encode_query_value(const std::string& value);
