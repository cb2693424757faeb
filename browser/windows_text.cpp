#include "browser/windows_text.h"

#include "text/code_page.h"

std::wstring to_wide(const std::string& text)
{
    const std::u16string units = multibyte_to_utf16(text, kCodePageUtf8, true);
    return std::wstring(units.begin(), units.end());
}

std::string to_utf8(const std::wstring& text)
{
    return utf16_to_multibyte(std::u16string(text.begin(), text.end()), kCodePageUtf8, true);
}
