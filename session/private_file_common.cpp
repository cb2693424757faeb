#include "session/private_file.h"

std::filesystem::path pending_file_of(const std::filesystem::path& path)
{
    std::filesystem::path pending = path;
    pending += ".new";
    return pending;
}
