#pragma once

#include <string>

struct ShopSettings;

// The file name of the report a failed visitor count leaves behind (UTF-8).
inline constexpr const char* kErrorReportName = "错误报告_取旺旺数量.txt";

// The line (UTF-8) that ends a report whose reply was cut to the report's size limit.
inline constexpr const char* kReportCutLine = "（回复超过64KB，其余部分已略去）";

// Replaces the error report with `reply` (local bytes, written unchanged; a reply beyond 64 KB is
// cut there, between characters, and followed by a line break and the cut line): in the settings'
// program directory, or in their user data directory (created when missing) when the first cannot
// be written. Failures are silent.
void write_error_report(const ShopSettings& settings, const std::string& reply);
