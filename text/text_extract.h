#pragma once

#include <string>

// The marker that the program's patterns and markers write where a double quote is meant,
// as a local (GBK) text.
const std::string& quote_marker();
// `text` with every quote marker replaced by a double quote.
std::string replace_quote_marker(const std::string& text);

// 1-based byte position of `needle` in `haystack` searched from `start` (below 1 counts as 1),
// stepping over double-byte characters; 0 when absent. The empty needle is found at `start`
// of a non-empty haystack.
int find_text(const std::string& haystack, const std::string& needle, int start = 1,
              bool ignore_case = false);

// The text between the first `left` (searched from `start`) and the next `right` after it;
// quote markers in both markers stand for double quotes. Empty when either is missing.
std::string text_between(const std::string& subject, const std::string& left,
                         const std::string& right, int start = 0, bool ignore_case = false);

// The bytes before the first `separator` found from `start`, counted from the text's first
// byte; empty when it is missing.
std::string text_before(const std::string& text, const std::string& separator, int start = 0,
                        bool ignore_case = false);
