#include "browser/message_framing.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct FramingCase
{
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> messages;
};

std::string nul_ended(const std::string& text)
{
    return text + std::string(1, '\0');
}

TEST(MessageFraming, SplitsAtEachNulHoweverTheReadsCutTheBytes)
{
    const std::string a = R"({"id":1,"result":{}})";
    const std::string b = R"({"id":2,"text":"青禾"})";
    const std::vector<FramingCase> cases = {
        {"one read, one message", {nul_ended(a)}, {a}},
        {"two in one read", {nul_ended(a) + nul_ended(b)}, {a, b}},
        {"cut inside a message", {a.substr(0, 5), a.substr(5) + '\0'}, {a}},
        {"cut inside a UTF-8 character", {b.substr(0, 17), nul_ended(b.substr(17))}, {b}},
        {"the NUL alone", {a, std::string(1, '\0')}, {a}},
        {"an unfinished message is kept back", {nul_ended(a) + b}, {a}},
        {"empty messages", {std::string(2, '\0')}, {"", ""}},
        {"empty reads", {"", nul_ended(a), ""}, {a}},
    };
    for (const FramingCase& framing_case : cases) {
        std::vector<std::string> got;
        MessageFraming framing([&got](std::string message) { got.push_back(std::move(message)); });
        for (const std::string& read : framing_case.reads)
            EXPECT_TRUE(framing.take(read)) << framing_case.name;
        EXPECT_EQ(got, framing_case.messages) << framing_case.name;
    }
}

TEST(MessageFraming, AMessageLargerThanTheLargestStopsTheFraming)
{
    const std::string largest(MessageFraming::kLargestMessage, 'x');
    const struct
    {
        const char* name;
        std::vector<std::string> reads;
        bool taken;
        std::size_t messages;
    } cases[] = {
        {"the largest fits", {largest, std::string(1, '\0')}, true, 1},
        {"one byte more in one read", {largest + 'x'}, false, 0},
        {"one byte more over reads", {largest.substr(1), "xx"}, false, 0},
    };
    for (const auto& framing_case : cases) {
        std::size_t messages = 0;
        MessageFraming framing([&messages](std::string) { ++messages; });
        bool taken = true;
        for (const std::string& read : framing_case.reads)
            taken = framing.take(read);
        EXPECT_EQ(taken, framing_case.taken) << framing_case.name;
        // Nothing more is taken once it stopped, not even a whole message.
        EXPECT_EQ(framing.take(nul_ended("{}")), framing_case.taken) << framing_case.name;
        EXPECT_EQ(messages, framing_case.messages + (framing_case.taken ? 1 : 0))
            << framing_case.name;
    }
}

} // namespace
