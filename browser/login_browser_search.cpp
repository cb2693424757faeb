#include "browser/login_browser_location.h"
#include "browser/login_browser_system.h"

#include <cstddef>

namespace {

// The PATH's absolute folders: an empty or relative entry would find whatever the current folder
// holds.
std::vector<std::string> absolute_folders(const std::string& path_value)
{
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= path_value.size()) {
        std::size_t end = path_value.find(path_list_separator(), start);
        if (end == std::string::npos)
            end = path_value.size();
        std::string folder = path_value.substr(start, end - start);
        if (is_absolute_path(folder))
            folders.push_back(std::move(folder));
        start = end + 1;
    }
    return folders;
}

} // namespace

std::optional<std::string> find_login_browser(const std::string& configured,
                                              const std::string& path_value,
                                              const std::vector<std::string>& install_places)
{
    // A relative setting would name whatever the current folder holds.
    if (is_absolute_path(configured) && is_executable_file(configured))
        return configured;
    const std::vector<std::string> folders = absolute_folders(path_value);
    for (const std::string& name : login_browser_names()) {
        for (const std::string& folder : folders) {
            std::string candidate = folder + '/' + name;
            if (is_executable_file(candidate))
                return candidate;
        }
    }
    for (const std::string& place : install_places) {
        if (is_executable_file(place))
            return place;
    }
    return std::nullopt;
}
