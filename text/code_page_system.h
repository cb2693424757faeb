#pragma once

#include "text/code_page.h"
#include "text/code_units.h"

#include <string>
#include <string_view>

// The conversion between UTF-16 and a code page other than UTF-8, made by the platform: iconv on
// Linux (code_page_iconv.cpp), Windows' own on Windows (code_page_windows.cpp). Both replace what
// they cannot convert in the same way, so a text converts alike on both.

inline constexpr char16_t kReplacementCharacter = u'\uFFFD';
inline constexpr char kDefaultCharacter = '?';

// Bytes that one invalid or unmapped character at the start of `bytes` takes, to be replaced by
// one kReplacementCharacter: a lead byte and a trail byte of code page 936 make one character;
// anything else is replaced byte by byte, so a stray lead byte never swallows the ASCII character
// after it.
inline std::size_t replaced_length(std::string_view bytes, int code_page)
{
    return code_page == kCodePageGbk ? gbk_char_length(bytes, 0) : 1;
}

// Invalid or unmapped source characters each become kReplacementCharacter.
std::u16string decode_with_system(std::string_view bytes, int code_page);
// A character the code page lacks, a surrogate pair included, or an unpaired surrogate becomes
// one kDefaultCharacter.
std::string encode_with_system(std::u16string_view units, int code_page);
