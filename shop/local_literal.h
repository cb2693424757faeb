#pragma once

#include "text/code_page.h"

#include <string>

// A UTF-8 source literal as a local (GBK) text. Callers keep the result in a function-level
// static, so each literal is converted once.
inline std::string local_literal(const char* utf8)
{
    return utf8_to_local(utf8);
}
