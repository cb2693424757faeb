#include "browser/login_browser_location.h"
#include "browser/login_browser_system.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where Ubuntu's snap, Google and Microsoft put the browser when the PATH does not name its folder.
// Debian's own packages install into /usr/bin, which every desktop session's PATH holds.
std::vector<std::string> install_places()
{
    std::vector<std::string> places;
    for (const std::string& name : login_browser_names())
        places.push_back("/snap/bin/" + name);
    places.emplace_back("/opt/google/chrome/chrome");
    places.emplace_back("/opt/microsoft/msedge/msedge");
    return places;
}

} // namespace

const std::vector<std::string>& login_browser_names()
{
    static const std::vector<std::string> names = {
        "chromium",      "chromium-browser",      "google-chrome-stable",
        "google-chrome", "microsoft-edge-stable", "microsoft-edge"};
    return names;
}

char path_list_separator()
{
    return ':';
}

bool is_absolute_path(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

bool is_executable_file(const std::string& path)
{
    struct stat status
    {
    };
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_login_browser(const std::string& configured)
{
    const char* path_value = std::getenv("PATH");
    return find_login_browser(configured, path_value ? path_value : "", install_places());
}
