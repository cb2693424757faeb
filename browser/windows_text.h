#pragma once

#include <string>

// UTF-8 to and from the wide texts of Windows' own functions.
std::wstring to_wide(const std::string& text);
std::string to_utf8(const std::wstring& text);
