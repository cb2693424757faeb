#include "session/protocol_cookies.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::system_clock;

TEST(ProtocolCookies, TheBrowsersCookiesBecomeTheProgramsAndGoBackAlike)
{
    const QJsonArray from_browser = QJsonDocument::fromJson(R"([
        {"name":"_tb_token_","value":"t1","domain":"127.0.0.1","path":"/","expires":1893456000.5,
         "httpOnly":true,"secure":false,"session":false},
        {"name":"sn","value":"%E9%9D%92","domain":".example.com","path":"/a","expires":-1,
         "httpOnly":false,"secure":true,"session":true},
        {"name":"","value":"nameless","domain":"x","path":"/"}
    ])")
                                        .array();
    const std::vector<StoredCookie> cookies = cookies_from_protocol(from_browser);
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].name, "_tb_token_");
    EXPECT_TRUE(cookies[0].http_only);
    ASSERT_TRUE(cookies[0].expires.has_value());
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(
                  cookies[0].expires->time_since_epoch())
                  .count(),
              1893456000500);
    EXPECT_EQ(cookies[1].domain, ".example.com");
    EXPECT_EQ(cookies[1].path, "/a");
    EXPECT_TRUE(cookies[1].secure);
    EXPECT_FALSE(cookies[1].expires.has_value());

    const QJsonArray given = cookies_to_protocol(cookies);
    ASSERT_EQ(given.size(), 2);
    // A host-only cookie goes back by its address, so that it stays host-only; a domain cookie
    // by its domain.
    const QJsonObject host_only = given[0].toObject();
    EXPECT_EQ(host_only.value("url").toString(), QStringLiteral("http://127.0.0.1/"));
    EXPECT_FALSE(host_only.contains("domain"));
    EXPECT_DOUBLE_EQ(host_only.value("expires").toDouble(), 1893456000.5);
    EXPECT_TRUE(host_only.value("httpOnly").toBool());
    const QJsonObject domain = given[1].toObject();
    EXPECT_EQ(domain.value("domain").toString(), QStringLiteral(".example.com"));
    EXPECT_FALSE(domain.contains("url"));
    EXPECT_FALSE(domain.contains("expires"));
    EXPECT_EQ(cookies_from_protocol(QJsonArray{QJsonObject{{"name", "a"},
                                                           {"value", "b"},
                                                           {"domain", ".example.com"},
                                                           {"path", "/a"},
                                                           {"secure", true},
                                                           {"session", true}}})[0]
                  .value,
              "b");
}

} // namespace
