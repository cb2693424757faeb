#pragma once

#include "session/cookie_jar.h"

#include <QString>
#include <chrono>
#include <vector>

// The unexpired cookies that the browser profile under `storage_directory` kept on disk from an
// earlier run, read from its cookie database before the browser opens it. The browser loads them
// without reporting them to anybody, so without this read a login kept across a restart would
// reach the marketplace but never the session. Cookies the browser stored encrypted, and a
// database that is missing or unreadable, give nothing.
std::vector<StoredCookie> read_kept_cookies(const QString& storage_directory,
                                            std::chrono::system_clock::time_point now);
