#pragma once

#include <string>

// Conversions between local texts (code page 936, GBK), UTF-16 and UTF-8. Texts end at their
// first NUL; invalid source bytes are replaced, characters the target lacks become "?".
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;

// From `code_page` when `use_code_page` is true, otherwise from UTF-8.
std::u16string multibyte_to_utf16(const std::string& text, int code_page, bool use_code_page);
// Into `code_page` when `use_code_page` is true, otherwise into the local code page (936).
std::string utf16_to_multibyte(const std::u16string& buffer, int code_page, bool use_code_page);

std::string local_to_utf8(const std::string& text);
std::string utf8_to_local(const std::string& text);
