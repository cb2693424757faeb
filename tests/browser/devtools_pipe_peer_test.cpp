// The pipe against a peer program that speaks it as a browser does.
#include "browser/devtools_pipe.h"
#include "browser/message_framing.h"
#include "tests/browser/peer_program.h"
#include "tests/browser/pipe_client.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace std::chrono_literals;

class DevToolsPipePeer : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(client.start(peer_program(), {})) << client.error(); }

    PipeClient client;
};

#ifdef _WIN32
// Whether the process `pid` has ended (Windows keeps no zombies).
bool process_ended(std::int64_t pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

bool reaped(std::int64_t pid)
{
    return process_ended(pid);
}

// What the browser started has ended; killed with its job, it may take a moment.
bool stopped(std::int64_t pid)
{
    return wait_until([pid] { return process_ended(pid); });
}
#else
// The browser, our child: not even a zombie is left.
bool reaped(std::int64_t pid)
{
    return !process_exists(pid);
}

// What the browser started no longer runs (init reaps it in its own time); killed with its
// group, it may take a moment.
bool stopped(std::int64_t pid)
{
    return wait_until([pid] { return !process_runs(pid); });
}
#endif

// The arguments the peer received, without the pipe switch the Windows start adds.
std::vector<std::string> received_arguments(const std::string& reply)
{
    std::vector<std::string> arguments;
    std::size_t at = reply.find("\"args\":[") + 8;
    while (reply[at] == '"') {
        std::string argument;
        for (++at; reply[at] != '"'; ++at) {
            if (reply[at] == '\\')
                ++at;
            argument += reply[at];
        }
        at += reply[at + 1] == ',' ? 2 : 1;
        if (!argument.starts_with("--remote-debugging-io-pipes="))
            arguments.push_back(argument);
    }
    return arguments;
}

TEST_F(DevToolsPipePeer, AnswersEveryMessageInOrderWithItsTextIntact)
{
    const std::vector<std::string> params = {"{}", R"({"text":"青禾助手 登陆"})",
                                             R"({"quote":"a\"b\\c"})",
                                             R"({"long":")" + std::string(200000, 'x') + R"("})"};
    constexpr int kMessages = 200;
    for (int id = 1; id <= kMessages; ++id)
        client.call(id, "Echo.test", params[static_cast<std::size_t>(id) % params.size()]);
    ASSERT_TRUE(client.reply(kMessages));
    const std::vector<std::string> messages = client.messages();
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(kMessages));
    for (int id = 1; id <= kMessages; ++id) {
        const std::string sent = "{\"id\":" + std::to_string(id) +
                                 R"(,"method":"Echo.test","params":)" +
                                 params[static_cast<std::size_t>(id) % params.size()] + "}";
        EXPECT_EQ(messages[static_cast<std::size_t>(id) - 1],
                  "{\"id\":" + std::to_string(id) + ",\"echo\":" + sent + "}");
    }
}

TEST_F(DevToolsPipePeer, JoinsAMessageWrittenInPiecesAndSplitsTwoInOneWrite)
{
    const std::optional<std::string> large = client.ask(1, "Peer.pieces");
    ASSERT_TRUE(large);
    EXPECT_EQ(*large, "{\"id\":1,\"result\":\"" + std::string(3 * 1024 * 1024 + 7, 'p') + "\"}");
    client.call(2, "Peer.pair");
    ASSERT_TRUE(client.ask(3, "Echo.after"));
    const std::vector<std::string> messages = client.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1], R"({"id":2,"first":true})");
    EXPECT_EQ(messages[2], R"({"id":2,"second":true})");
}

TEST_F(DevToolsPipePeer, BrowserCloseThenEndRunsTheClosedHandlerOnceAndReaps)
{
    const std::int64_t pid = client.pipe().process_id();
    EXPECT_TRUE(client.pipe().running());
    ASSERT_TRUE(client.ask(1, "Browser.close"));
    const auto before = std::chrono::steady_clock::now();
    client.pipe().end(PipeClient::kDeadline);
    // It exited by itself: end() did not wait out its grace.
    EXPECT_LT(std::chrono::steady_clock::now() - before, PipeClient::kDeadline / 2);
    EXPECT_EQ(client.closed_calls(), 1);
    EXPECT_FALSE(client.pipe().running());
    EXPECT_TRUE(reaped(pid));
}

TEST_F(DevToolsPipePeer, ABrowserThatDiesClosesThePipeOnceAndIsReaped)
{
    const std::int64_t pid = client.pipe().process_id();
    client.call(1, "Peer.exit");
    ASSERT_TRUE(client.wait_closed());
    ASSERT_TRUE(client.wait_not_running());
    EXPECT_TRUE(wait_until([pid] { return reaped(pid); }));
    client.call(2, "Echo.too.late");
    client.pipe().end(0ms);
    EXPECT_EQ(client.closed_calls(), 1);
    EXPECT_EQ(client.calls_after_closed(), 0);
}

TEST_F(DevToolsPipePeer, AMessageLargerThanTheLargestClosesThePipeWithoutHandingItOn)
{
    ASSERT_TRUE(client.ask(1, "Echo.first"));
    client.call(2, "Peer.huge");
    ASSERT_TRUE(client.wait_closed());
    EXPECT_EQ(client.messages().size(), 1u);
    // The browser still runs until it is ended.
    EXPECT_TRUE(client.pipe().running());
    client.pipe().end(0ms);
    EXPECT_FALSE(client.pipe().running());
    EXPECT_EQ(client.closed_calls(), 1);
    EXPECT_EQ(client.calls_after_closed(), 0);
}

TEST_F(DevToolsPipePeer, SendNeverWaitsForABrowserThatStoppedReadingAndEndKillsIt)
{
    ASSERT_TRUE(client.ask(1, "Echo.first"));
    client.call(2, "Peer.deaf");
    // Far more than a pipe holds: each send only queues.
    const std::string params = R"({"fill":")" + std::string(1024 * 1024, 'f') + R"("})";
    for (int id = 3; id < 40; ++id)
        client.call(id, "Echo.unread", params);
    const std::int64_t pid = client.pipe().process_id();
    client.pipe().end(20ms);
    EXPECT_FALSE(client.pipe().running());
    EXPECT_EQ(client.closed_calls(), 1);
    EXPECT_TRUE(reaped(pid));
}

TEST_F(DevToolsPipePeer, EndKillsWhatTheBrowserStarted)
{
    const std::optional<std::string> spawned = client.ask(1, "Peer.spawn");
    ASSERT_TRUE(spawned);
    const std::int64_t child = std::stoll(spawned->substr(spawned->find("\"pid\":") + 6));
    ASSERT_GT(child, 0);
    client.pipe().end(0ms);
    EXPECT_TRUE(stopped(child));
}

TEST_F(DevToolsPipePeer, TheDestructorEndsTheBrowserAndNoHandlerRunsAfterIt)
{
    const std::int64_t pid = client.pipe().process_id();
    for (int id = 1; id <= 50; ++id)
        client.call(id, "Echo.test");
    client.owned_pipe().reset();
    const std::size_t seen = client.messages().size();
    EXPECT_EQ(client.closed_calls(), 1);
    EXPECT_TRUE(reaped(pid));
    EXPECT_EQ(client.messages().size(), seen);
}

TEST(DevToolsPipeArguments, ThePeerReceivesEachArgumentExactly)
{
    const std::vector<std::string> arguments = {"plain",
                                                "with blank",
                                                "",
                                                R"(quote"inside)",
                                                R"(trailing\)",
                                                R"(back\\"slash)",
                                                R"(C:\Program Files\x\)",
                                                "青禾 助手",
                                                "--user-data-dir=/tmp/a b"};
    PipeClient client;
    ASSERT_TRUE(client.start(peer_program(), arguments)) << client.error();
    const std::optional<std::string> reply = client.ask(1, "Peer.args");
    ASSERT_TRUE(reply);
    EXPECT_EQ(received_arguments(*reply), arguments);
}

TEST(DevToolsPipeStart, AProgramThatCannotStartGivesNoPipeAndAReason)
{
    for (const std::string program : {"/nonexistent/browser", ""}) {
        std::string error;
        EXPECT_EQ(DevToolsPipe::start(
                      program, {}, [](std::string) {}, [] {}, &error),
                  nullptr)
            << program;
        EXPECT_FALSE(error.empty()) << program;
    }
}

#ifndef _WIN32
TEST_F(DevToolsPipePeer, TheBrowserHoldsOnlyItsPipeAndStandardStreamsOnDevNull)
{
    // Another pipe open meanwhile, as the program holds others.
    PipeClient other;
    ASSERT_TRUE(other.start(peer_program(), {}));
    const std::optional<std::string> reply = client.ask(1, "Peer.descriptors");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find(R"("open":[0,1,2,3,4])"), std::string::npos) << *reply;
    EXPECT_NE(reply->find(R"("standard":["/dev/null","/dev/null","/dev/null"])"), std::string::npos)
        << *reply;
}

TEST_F(DevToolsPipePeer, TheBrowserLeadsAProcessGroupOfItsOwn)
{
    const std::int64_t pid = client.pipe().process_id();
    EXPECT_EQ(live_group_members(pid), std::vector<long>{static_cast<long>(pid)});
    client.pipe().end(0ms);
    EXPECT_TRUE(live_group_members(pid).empty());
}
#endif

} // namespace
