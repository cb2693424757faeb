#pragma once

#include <string>

// The file name of the report a failed visitor count leaves behind (UTF-8).
inline constexpr const char* kErrorReportName = "错误报告_取旺旺数量.txt";

// Replaces the error report with `text` (local bytes, written unchanged): in the program's
// directory, or in the user data directory (created when missing) when the first cannot be
// written. Failures are silent.
void write_error_report(const std::string& text);
