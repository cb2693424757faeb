#pragma once

#include <string>
#include <vector>

// How the login browser starts: its own user-data folder (the shop's login kept in it) and the
// size of its page.
struct LoginBrowserStart
{
    std::string user_data_directory;
    int width = 1226;
    int height = 500;
};

// The browser's switches (argv[1..]) for a headless page driven over the DevTools pipe. Never a
// debugging port, never the automation switch (a page could tell it is driven).
std::vector<std::string> login_browser_arguments(const LoginBrowserStart& start);

// The same with the sandbox's decision given: Chromium refuses to start its sandbox as root.
std::vector<std::string> login_browser_arguments(const LoginBrowserStart& start,
                                                 bool without_sandbox);
