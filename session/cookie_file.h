#pragma once

#include "session/cookie_jar.h"

#include <chrono>
#include <filesystem>
#include <vector>

// The shop's cookies kept in a file of the program's own between runs, so that a login outlives a
// restart and goes back to the browser when it next starts. The file is the user's alone (0600 in
// a 0700 folder) and is replaced whole.

// Writes `cookies` to `path`, whose folder is the program's own: created or tightened to the user
// alone first. False when the file could not be written; the old one then stays.
bool save_cookie_file(const std::filesystem::path& path, const std::vector<StoredCookie>& cookies);

// The cookies of the file at `path` that outlive `now`, in the file's order. As a browser does
// when it starts again, cookies without an expiry (session cookies) are not taken up. A missing
// or unknown file gives none; a damaged line is passed over.
std::vector<StoredCookie> load_cookie_file(const std::filesystem::path& path,
                                           std::chrono::system_clock::time_point now);
