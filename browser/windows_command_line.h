#pragma once

#include <string>
#include <vector>

// The command line that CommandLineToArgvW (and the C runtime) splits back into `program` and
// `arguments` exactly: the program quoted whole (its own rules take no escapes, and a path holds
// no quote), each argument quoted where it holds a blank or a quote, with its backslashes doubled
// only where they come before a quote. UTF-8 in, UTF-8 out.
std::string windows_command_line(const std::string& program,
                                 const std::vector<std::string>& arguments);
