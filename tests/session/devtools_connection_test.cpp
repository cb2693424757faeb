#include "session/devtools_connection.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

QJsonObject parsed(const std::string& message)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(message)).object();
}

struct ConnectionFixture : ::testing::Test
{
    std::vector<std::string> sent;
    DevToolsConnection connection{[this](std::string message) { sent.push_back(message); }};
};

TEST_F(ConnectionFixture, CommandsCarryTheirIdMethodParamsAndSessionAndGetTheirOwnReply)
{
    std::vector<DevToolsReply> replies(2);
    connection.command(QStringLiteral("Page.navigate"),
                       {{QStringLiteral("url"), QStringLiteral("x")}}, QStringLiteral("S1"),
                       [&](const DevToolsReply& reply) { replies[0] = reply; });
    connection.command(QStringLiteral("Browser.getVersion"), {}, {},
                       [&](const DevToolsReply& reply) { replies[1] = reply; });
    ASSERT_EQ(sent.size(), 2u);
    const QJsonObject first = parsed(sent[0]);
    const QJsonObject second = parsed(sent[1]);
    EXPECT_EQ(first.value("method").toString(), QStringLiteral("Page.navigate"));
    EXPECT_EQ(first.value("sessionId").toString(), QStringLiteral("S1"));
    EXPECT_EQ(first.value("params").toObject().value("url").toString(), QStringLiteral("x"));
    EXPECT_FALSE(second.contains("sessionId"));
    EXPECT_FALSE(second.contains("params"));
    EXPECT_NE(first.value("id").toInteger(), second.value("id").toInteger());

    // Answered out of order, one with an error; a reply nobody waits for is ignored.
    connection.receive(R"({"id":)" + std::to_string(second.value("id").toInteger()) +
                       R"(,"result":{"product":"Chrome/1"}})");
    connection.receive(R"({"id":)" + std::to_string(first.value("id").toInteger()) +
                       R"(,"error":{"code":-32000,"message":"Cannot navigate"}})");
    connection.receive(R"({"id":999,"result":{}})");
    EXPECT_TRUE(replies[1].ok());
    EXPECT_EQ(replies[1].result.value("product").toString(), QStringLiteral("Chrome/1"));
    EXPECT_FALSE(replies[0].ok());
    EXPECT_EQ(replies[0].error, QStringLiteral("Cannot navigate"));
}

TEST_F(ConnectionFixture, EventsArriveWithTheirSessionAndBrokenMessagesAreDropped)
{
    QSignalSpy events(&connection, &DevToolsConnection::event);
    connection.receive(
        R"({"method":"Page.loadEventFired","params":{"timestamp":1},"sessionId":"S"})");
    connection.receive(R"({"method":"Target.targetCreated","params":{}})");
    connection.receive("not json");
    connection.receive(std::string("{\"method\":\"A\"", 12));
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events[0][0].toString(), QStringLiteral("S"));
    EXPECT_EQ(events[0][1].toString(), QStringLiteral("Page.loadEventFired"));
    EXPECT_EQ(events[1][0].toString(), QString());
}

TEST_F(ConnectionFixture, ABrowserThatGoesAnswersEveryWaitingCommandFromTheEventLoop)
{
    std::vector<DevToolsReply> replies;
    const auto keep = [&](const DevToolsReply& reply) { replies.push_back(reply); };
    connection.command(QStringLiteral("Storage.getCookies"), {}, {}, keep);
    connection.close();
    connection.command(QStringLiteral("Storage.getCookies"), {}, {}, keep);
    // Not inside the close or the command.
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return replies.size() == 2; }, 5000));
    for (const DevToolsReply& reply : replies)
        EXPECT_FALSE(reply.ok());
}

} // namespace
