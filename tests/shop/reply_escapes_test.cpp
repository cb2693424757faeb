#include "shop/local_literal.h"
#include "shop/response_parsers.h"
#include "text/code_page.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Replies whose texts are written with JSON escapes, and replies with bytes that JSON does not
// allow: each reads as the plain reply with the same meaning would.

namespace {

std::string visitor_reply(const std::string& uv, const std::string& city)
{
    return R"({"data":{"cnt":1,"list":[{"uv":")" + uv + R"(","cstatus":1,"locationName":")" + city +
           R"(","cnt":2}]}})";
}

// The one visitor of a reply of visitor_reply's shape.
VisitorRecord only_visitor(const std::string& reply)
{
    const auto visitors = parse_visitor_page(reply);
    EXPECT_TRUE(visitors);
    if (!visitors || visitors->size() != 1) {
        ADD_FAILURE() << "not one visitor in " << reply;
        return {};
    }
    return visitors->front();
}

TEST(ReplyEscapes, EveryEscapeOfAValueIsDecoded)
{
    struct Case
    {
        const char* what;
        std::string uv;   // as written in the reply
        std::string want; // the local text read
    };
    const std::vector<Case> cases = {
        {"a quote and a backslash", R"(quo\"te7\\)", R"(quo"te7\)"},
        {"a solidus either way", R"(a\/b/c)", "a/b/c"},
        {"the control escapes", R"(\b\f\n\r\t)", "\b\f\n\r\t"},
        {"characters of the code page", R"(\u676d\u5DDE)", local_literal("杭州")},
        {"a character of the code page beyond the BMP as a pair", R"(\ud840\udc0b)",
         local_literal("\xF0\xA0\x80\x8B")},
        {"a pair for a character the code page lacks", R"(a\ud83d\ude00b)", "a?b"},
        {"a lone high surrogate", R"(a\ud83db)", "a?b"},
        {"a lone low surrogate", R"(a\ude00b)", "a?b"},
        {"a high surrogate before another escape", R"(\ud83d\u0041)", "?A"},
        {"an escape that is none stands for itself", R"(a\xb\q)", R"(a\xb\q)"},
        {"an escape of too few hex digits", R"(a\u12g4)", R"(a\u12g4)"},
        {"an escaped NUL ends the text", R"(ab\u0000cd)", "ab"},
        {"a control character as it is",
         "a\tb\x01"
         "c",
         "a\tb\x01"
         "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VisitorRecord visitor = only_visitor(visitor_reply(c.uv, "x"));
        EXPECT_EQ(visitor.uv, c.want);
        EXPECT_EQ(visitor.cstatus, "1");
        EXPECT_EQ(visitor.cnt, "2");
        EXPECT_EQ(parse_visitor_count(visitor_reply(c.uv, "x")), 1);
    }
}

TEST(ReplyEscapes, EscapedKeysAndTextsMeanWhatThePlainOnesMean)
{
    const std::string plain = R"({"data":{"cnt":2,"list":[{"uv":"买家","locationName":"杭州",)"
                              R"("logTime":"10:20:30","day":"2015-01-30"},{"uv":"b","cnt":3}]},)"
                              R"("message":"发放成功","coupons":[{"id":7,"name":"满减券",)"
                              R"("startFee":100,"discount":10,"left_num":5}]})";
    const std::string escaped =
        R"({"d\u0061ta":{"\u0043NT":2,"list":[{"\u0075v":"\u4e70\u5bb6",)"
        R"("locationName":"\u676d\u5dde","logTime":"10:20:30","day":"2015-01-30"},)"
        R"({"uv":"b","cnt":3}]},"mess\u0061ge":"\u53d1\u653e\u6210\u529f","coupons":)"
        R"([{"id":7,"n\u0061me":"\u6ee1\u51cf\u5238","startFee":100,"discount":10,)"
        R"("left_num":5}]})";
    EXPECT_EQ(parse_visitor_count(escaped), 2);
    EXPECT_EQ(parse_visitor_count(plain), 2);
    const auto plain_visitors = parse_visitor_page(plain);
    const auto escaped_visitors = parse_visitor_page(escaped);
    ASSERT_TRUE(plain_visitors && escaped_visitors);
    ASSERT_EQ(escaped_visitors->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const VisitorRecord& got = (*escaped_visitors)[i];
        const VisitorRecord& want = (*plain_visitors)[i];
        EXPECT_EQ(got.uv, want.uv);
        EXPECT_EQ(got.locationName, want.locationName);
        EXPECT_EQ(got.cnt, want.cnt);
        EXPECT_EQ(got.time_text, want.time_text);
    }
    EXPECT_EQ((*escaped_visitors)[0].uv, local_literal("买家"));
    EXPECT_EQ((*escaped_visitors)[0].locationName, local_literal("杭州"));
    EXPECT_EQ(parse_message(escaped), local_literal("发放成功"));
    const auto coupons = parse_coupons(escaped);
    ASSERT_TRUE(coupons);
    ASSERT_EQ(coupons->size(), 1u);
    EXPECT_EQ((*coupons)[0].name, local_literal("满减券"));
    EXPECT_EQ((*coupons)[0].condition, local_literal("满100-减10"));
    EXPECT_EQ((*coupons)[0].left_num, "5");
}

TEST(ReplyEscapes, AReplyCutShortIsReadAsFarAsItGoes)
{
    struct Case
    {
        const char* what;
        std::string reply;
        std::optional<std::string> message; // UTF-8
        std::optional<int> count;
    };
    const std::vector<Case> cases = {
        {"inside an escape after the message", R"({"message":"ok","note":"\u53)", "ok",
         std::nullopt},
        {"inside the message's own escape", R"({"message":"\u53d1\u65)", std::nullopt,
         std::nullopt},
        {"inside a pair", R"({"message":"a\ud83d\u)", std::nullopt, std::nullopt},
        {"inside a visitor's uv escape", R"({"cnt":1,"list":[{"uv":"a\")", std::nullopt,
         std::nullopt},
        {"after a message and a count that are whole", R"({"cnt":0,"message":"\u6210","list":[)",
         "成", 0},
        {"at a raw NUL", std::string(R"({"message":"a")") + '\0' + R"(,"message":"b"})", "a",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto message = parse_message(c.reply);
        if (c.message)
            EXPECT_EQ(message, local_literal(c.message->c_str()));
        else
            EXPECT_FALSE(message);
        EXPECT_EQ(parse_visitor_count(c.reply), c.count);
        EXPECT_FALSE(parse_visitor_page(c.reply) && !parse_visitor_page(c.reply)->empty());
    }
}

TEST(ReplyEscapes, BytesJsonForbidsNeverFailTheReply)
{
    // Not UTF-8, a control character and a lone surrogate in texts, a byte-order mark in front.
    const std::string reply = "\xEF\xBB\xBF"
                              R"({"cnt":2,"list":[{"uv":"a)"
                              "\xFF\x01"
                              R"(","cnt":1},{"uv":"b\udc00","cnt":1}],"message":"x)"
                              "\x80"
                              R"("})";
    EXPECT_EQ(parse_visitor_count(reply), 2);
    const auto visitors = parse_visitor_page(reply);
    ASSERT_TRUE(visitors);
    ASSERT_EQ(visitors->size(), 2u);
    EXPECT_EQ((*visitors)[0].uv, utf8_to_local("a\xFF\x01"));
    EXPECT_EQ((*visitors)[0].uv.substr(0, 1), "a");
    EXPECT_EQ((*visitors)[1].uv, "b?");
    EXPECT_EQ(parse_message(reply), utf8_to_local("x\x80"));
    // The rewritten reply keeps the bytes it could, as a local text.
    EXPECT_EQ(rewrite_list_brackets(R"({"cnt":1,"list":[{"uv":"\u4e70"}]})"),
              R"({"cnt":1,"list":-----{"uv":"\u4e70"}-----})");
}

TEST(ReplyEscapes, NestingBeyondTheLimitGivesNoParts)
{
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    const std::string reply = R"({"message":"m","cnt":0,"list":[{"uv":"a"}],"x":)" + deep + "}";
    EXPECT_FALSE(parse_visitor_count(reply));
    EXPECT_FALSE(parse_visitor_page(reply));
    EXPECT_FALSE(parse_message(reply));
    const std::string shallow = R"({"message":"m","cnt":1,"list":[{"uv":"a"}],"x":)" +
                                std::string(500, '[') + std::string(500, ']') + "}";
    EXPECT_EQ(parse_visitor_count(shallow), 1);
    EXPECT_EQ(parse_message(shallow), "m");
}

} // namespace
