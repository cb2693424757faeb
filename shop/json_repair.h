#pragma once

#include <string>

// A reply body as JSON the parser accepts, with the bytes a strict reader would refuse read as
// the text conversions read them elsewhere: the body ends at its first NUL and a leading
// byte-order mark is left out; inside a string, a control character becomes its \u escape (so
// it is still that character once decoded), an escape of a lone surrogate becomes U+FFFD, and a
// backslash that starts no valid escape stands for itself. Bytes that are not UTF-8 are kept: the
// conversion to a local text replaces them. Anything else is kept as it was.
std::string repaired_json(const std::string& body);
