#pragma once

#include <QString>
#include <chrono>

// Waits until this process holds no cookie database under `storage_directory` open any more, or
// until `limit` has passed; true when it was closed in time. The browser writes its cookies out
// on a thread of its own when its profile goes and then closes the database, so a closed database
// is one whose cookies are on disk. Where open files cannot be listed (/proc), returns at once.
bool wait_for_cookie_database_closed(const QString& storage_directory,
                                     std::chrono::milliseconds limit);
