// The pipe against the machine's own Chromium, headless, with a user-data folder of each test's
// own.
#include "browser/devtools_pipe.h"
#include "browser/login_browser_arguments.h"
#include "browser/login_browser_location.h"
#include "tests/browser/pipe_client.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class UserDataFolder
{
  public:
    explicit UserDataFolder(const std::string& name)
        : path_(fs::temp_directory_path() /
                ("devtools-pipe-" + std::to_string(getpid()) + '-' + name))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~UserDataFolder() { fs::remove_all(path_); }
    std::string path() const { return path_.string(); }

  private:
    fs::path path_;
};

class ChromiumPipe : public ::testing::Test
{
  protected:
    // Starts the browser on `client` with `folder` as its profile.
    void start(PipeClient& client, const UserDataFolder& folder)
    {
        const std::optional<std::string> browser = find_login_browser("");
        ASSERT_TRUE(browser) << "no Chromium-family browser installed";
        LoginBrowserStart browser_start;
        browser_start.user_data_directory = folder.path();
        ASSERT_TRUE(client.start(*browser, login_browser_arguments(browser_start)))
            << client.error();
    }

    // Ends `client`'s browser through the protocol, and checks that nothing of it is left.
    void close(PipeClient& client)
    {
        const std::int64_t group = client.pipe().process_id();
        ASSERT_TRUE(client.ask(900, "Browser.close"));
        client.pipe().end(PipeClient::kDeadline);
        EXPECT_EQ(client.closed_calls(), 1);
        EXPECT_FALSE(client.pipe().running());
        EXPECT_FALSE(process_exists(group));
        EXPECT_TRUE(wait_until([group] { return live_group_members(group).empty(); }))
            << live_group_members(group).size() << " processes of the browser left";
    }
};

TEST_F(ChromiumPipe, AnswersTheProtocolAndEndsWholeAfterBrowserClose)
{
    UserDataFolder folder("answers");
    PipeClient client;
    start(client, folder);

    const std::optional<std::string> version = client.ask(1, "Browser.getVersion");
    ASSERT_TRUE(version);
    EXPECT_NE(version->find("\"product\":"), std::string::npos) << *version;
    EXPECT_NE(version->find("\"protocolVersion\":"), std::string::npos) << *version;

    const std::optional<std::string> targets = client.ask(2, "Target.getTargets");
    ASSERT_TRUE(targets);
    EXPECT_NE(targets->find("\"type\":\"page\""), std::string::npos) << *targets;
    EXPECT_NE(targets->find("\"url\":\"about:blank\""), std::string::npos) << *targets;

    const std::optional<std::string> cookies = client.ask(3, "Storage.getCookies");
    ASSERT_TRUE(cookies);
    EXPECT_NE(cookies->find("\"result\":{\"cookies\":["), std::string::npos) << *cookies;

    close(client);
}

TEST_F(ChromiumPipe, ABrowserKilledFromOutsideClosesThePipeOnceAndLeavesNoZombie)
{
    UserDataFolder folder("killed");
    PipeClient client;
    start(client, folder);
    ASSERT_TRUE(client.ask(1, "Browser.getVersion"));
    const std::int64_t pid = client.pipe().process_id();
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGKILL), 0);
    ASSERT_TRUE(client.wait_closed());
    ASSERT_TRUE(client.wait_not_running());
    EXPECT_TRUE(wait_until([pid] { return !process_exists(pid); }));
    EXPECT_TRUE(wait_until([pid] { return live_group_members(pid).empty(); }));
    client.pipe().end(0ms);
    EXPECT_EQ(client.closed_calls(), 1);
    EXPECT_EQ(client.calls_after_closed(), 0);
}

TEST_F(ChromiumPipe, TwoBrowsersWithTwoProfilesWorkApart)
{
    UserDataFolder first_folder("first");
    UserDataFolder second_folder("second");
    PipeClient first;
    PipeClient second;
    start(first, first_folder);
    start(second, second_folder);
    EXPECT_NE(first.pipe().process_id(), second.pipe().process_id());

    ASSERT_TRUE(first.ask(
        1, "Storage.setCookies",
        R"({"cookies":[{"name":"only_first","value":"1","domain":"127.0.0.1","path":"/"}]})"));
    const std::optional<std::string> in_first = first.ask(2, "Storage.getCookies");
    const std::optional<std::string> in_second = second.ask(2, "Storage.getCookies");
    ASSERT_TRUE(in_first);
    ASSERT_TRUE(in_second);
    EXPECT_NE(in_first->find("\"only_first\""), std::string::npos) << *in_first;
    EXPECT_EQ(in_second->find("\"only_first\""), std::string::npos) << *in_second;

    // One ending leaves the other answering.
    close(first);
    EXPECT_TRUE(second.ask(3, "Browser.getVersion"));
    close(second);
}

} // namespace
