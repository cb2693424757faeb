/*
 * Finds out whether the cookie database is closed by polling this process's own open file
 * descriptors, every 10 ms on the calling thread, which is blocked meanwhile.
 */
#include "session/cookie_database_wait.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

bool cookie_database_open(const std::filesystem::path& storage)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code link_error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry, link_error);
        // A descriptor may have been closed between the listing and this read.
        if (link_error)
            continue;
        const std::string name = target.filename().string();
        const bool cookie_file = name == "Cookies" || name == "Cookies-journal";
        // Compared by whole path components: "/data/web" holds "/data/web/Cookies" but not
        // "/data/website/Cookies".
        const auto [storage_end, unused] =
            std::mismatch(storage.begin(), storage.end(), target.begin(), target.end());
        if (cookie_file && storage_end == storage.end())
            return true;
    }
    return false;
}

} // namespace

bool wait_for_cookie_database_closed(const QString& storage_directory,
                                     std::chrono::milliseconds limit)
{
    std::error_code error;
    // The descriptor links name resolved paths, so symlinks in the directory are resolved too.
    const std::filesystem::path storage =
        std::filesystem::weakly_canonical(storage_directory.toStdString(), error);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Looks before testing the deadline, so a limit of 0 still gets one look.
    while (cookie_database_open(storage)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
