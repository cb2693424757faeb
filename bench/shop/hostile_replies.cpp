#include "bench/shop/hostile_replies.h"

#include <cstddef>

namespace {

constexpr std::size_t kHostileBytes = 5 * 1024 * 1024;

const char kRepeated[] = {'a', '"', '\\', '-', '{', '[', ']', ':'};
constexpr int kRepeatedForms = sizeof kRepeated;

const char* const kRepeatedNames[] = {"'a' around and in a list",  "'\"' around and in a list",
                                      "'\\' around and in a list", "'-' around and in a list",
                                      "'{' around and in a list",  "'[' around and in a list",
                                      "']' around and in a list",  "':' around and in a list"};
const char* const kNestedNames[] = {"arrays opened, never closed", "arrays nested, then closed",
                                    "visitors nested in lists", "many shallow lists"};

// A third of the reply before a list, a third inside it and a third after it, all one character.
std::string repeated_around_list(char c)
{
    const std::string third(kHostileBytes / 3, c);
    return third + "{\"list\":[" + third + "],\"cnt\":7}" + third;
}

} // namespace

std::string hostile_reply(int form)
{
    if (form < kRepeatedForms)
        return repeated_around_list(kRepeated[form]);
    switch (form - kRepeatedForms) {
    case 0: // arrays opened and never closed
        return std::string(kHostileBytes, '[');
    case 1: // arrays nested as deep as the reply is long, then closed
        return std::string(kHostileBytes / 2, '[') + std::string(kHostileBytes / 2, ']');
    case 2: { // visitor objects nested in each other's lists
        std::string reply;
        const std::string level = "{\"uv\":\"x\",\"cnt\":1,\"list\":[";
        while (reply.size() + level.size() < kHostileBytes)
            reply += level;
        return reply;
    }
    default: { // many lists side by side, each equally shallow
        std::string reply = "{\"data\":{";
        for (int i = 0; reply.size() < kHostileBytes; ++i)
            reply += "\"l" + std::to_string(i) + "\":[{\"uv\":\"a\",\"cnt\":1}],";
        return reply + "\"cnt\":3}}";
    }
    }
}

const char* hostile_reply_name(int form)
{
    return form < kRepeatedForms ? kRepeatedNames[form] : kNestedNames[form - kRepeatedForms];
}
