#pragma once

#include <string>
#include <vector>

// What the search for the login browser takes from the platform
// (login_browser_location_posix.cpp, login_browser_location_windows.cpp).

// The browser's file names as the PATH would hold them, in the order they are preferred.
const std::vector<std::string>& login_browser_names();
// The character between the PATH's folders.
char path_list_separator();
// Whether `path` is an absolute path.
bool is_absolute_path(const std::string& path);
// Whether `path` names a file this user may start.
bool is_executable_file(const std::string& path);
