#include "browser/login_browser_arguments.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

bool holds(const std::vector<std::string>& arguments, const std::string& argument)
{
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

bool names_switch(const std::vector<std::string>& arguments, const std::string& prefix)
{
    return std::any_of(arguments.begin(), arguments.end(), [&prefix](const std::string& argument) {
        return argument.starts_with(prefix);
    });
}

TEST(LoginBrowserArguments, AHeadlessPageOnThePipeWithoutPortOrAutomation)
{
    const struct
    {
        const char* name;
        bool without_sandbox;
    } rows[] = {{"as a user", false}, {"as root", true}};
    LoginBrowserStart start;
    start.user_data_directory = "/home/seller/.local/share/qinghe/browser/店铺 1";
    for (const auto& row : rows) {
        const std::vector<std::string> arguments =
            login_browser_arguments(start, row.without_sandbox);
        for (const char* needed :
             {"--remote-debugging-pipe", "--headless", "--no-first-run",
              "--no-default-browser-check", "--disable-blink-features=AutomationControlled",
              "--hide-scrollbars", "--mute-audio", "--window-size=1226,500"})
            EXPECT_TRUE(holds(arguments, needed)) << row.name << ": " << needed;
        EXPECT_TRUE(holds(arguments, "--user-data-dir=" + start.user_data_directory)) << row.name;
        EXPECT_EQ(holds(arguments, "--no-sandbox"), row.without_sandbox) << row.name;
        EXPECT_FALSE(names_switch(arguments, "--enable-automation")) << row.name;
        EXPECT_FALSE(names_switch(arguments, "--remote-debugging-port")) << row.name;
        EXPECT_FALSE(names_switch(arguments, "--remote-debugging-address")) << row.name;
        EXPECT_EQ(arguments.back(), "about:blank") << row.name;
        // about:blank is the one page: every other argument is a switch.
        EXPECT_TRUE(
            std::all_of(arguments.begin(), arguments.end() - 1,
                        [](const std::string& argument) { return argument.starts_with("--"); }))
            << row.name;
    }
}

TEST(LoginBrowserArguments, TheWindowSizeIsTheStartsOwn)
{
    LoginBrowserStart start;
    start.user_data_directory = "/tmp/x";
    start.width = 800;
    start.height = 640;
    const std::vector<std::string> arguments = login_browser_arguments(start, false);
    EXPECT_TRUE(holds(arguments, "--window-size=800,640"));
    EXPECT_FALSE(holds(arguments, "--window-size=1226,500"));
}

TEST(LoginBrowserArguments, TheSandboxIsLeftOutOnlyForRootAndNeverOnWindows)
{
    const std::vector<std::string> arguments = login_browser_arguments(LoginBrowserStart{});
#ifdef _WIN32
    EXPECT_FALSE(holds(arguments, "--no-sandbox"));
#else
    EXPECT_EQ(holds(arguments, "--no-sandbox"), geteuid() == 0);
#endif
}

} // namespace
