#include "browser/login_browser_arguments.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Chromium's sandbox refuses to start as root (a container); the program then runs its browser
// without it, as it always did. Windows never needs that.
bool runs_as_root()
{
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}

} // namespace

std::vector<std::string> login_browser_arguments(const LoginBrowserStart& start)
{
    return login_browser_arguments(start, runs_as_root());
}

std::vector<std::string> login_browser_arguments(const LoginBrowserStart& start,
                                                 bool without_sandbox)
{
    std::vector<std::string> arguments = {
        // The protocol on the pipes the program holds: no port that a page or another user of
        // the machine could reach.
        "--remote-debugging-pipe",
        // Chromium's current headless mode: the program draws the page itself.
        "--headless",
        "--user-data-dir=" + start.user_data_directory,
        "--window-size=" + std::to_string(start.width) + ',' + std::to_string(start.height),
        "--no-first-run",
        "--no-default-browser-check",
        // Driven over a pipe or headless, a page sees navigator.webdriver true without it.
        "--disable-blink-features=AutomationControlled",
        "--hide-scrollbars",
        "--mute-audio",
    };
    // Tried and left out, as they changed nothing measurable with Chromium 156 headless on
    // about:blank for 15 s (9 processes either way, the same proportional memory within the
    // noise, 7 to 9 background requests either way, counted through a local proxy):
    // --disable-background-networking, --disable-component-update, --disable-sync,
    // --no-service-autorun, --disable-domain-reliability,
    // --disable-client-side-phishing-detection, --disable-default-apps, and the optimization
    // guide's and media router's features off. The browser runs only while a page is needed.
#ifndef _WIN32
    // The cookies stay in the profile folder, which only the seller may read, and no keyring
    // prompt of the desktop can hold the login page up.
    arguments.emplace_back("--password-store=basic");
#endif
    if (without_sandbox)
        arguments.emplace_back("--no-sandbox");
    arguments.emplace_back("about:blank");
    return arguments;
}
