/*
 * Checks that read_kept_cookies gets the usable cookies back from the Cookies database in a
 * browser's profile directory. The helper writes a real SQLite file into a temporary directory and
 * closes it before the reader is pointed there. The rows cover lasting, expired, encrypted and
 * session cookies; a second test covers a directory without the file and one where the file is no
 * database.
 */
#include "session/kept_cookies.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

using std::chrono::system_clock;

// Microseconds since 1601-01-01, as the browser writes expiry times.
std::int64_t browser_time(system_clock::time_point time)
{
    // The clock counts from 1970, and 11644473600 seconds lie between the start of 1601 and then,
    // so the epoch itself becomes 11644473600000000. The LL suffix keeps the product in 64 bits.
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count() +
           11644473600LL * 1000000;
}

struct Row
{
    const char* host;
    const char* name;
    const char* value;
    QByteArray encrypted;
    const char* path;
    // Nothing for a session cookie, which is written with an expiry of 0 and with has_expires and
    // is_persistent both 0.
    std::optional<system_clock::time_point> expires;
    bool secure;
    bool http_only;
};

// A cookie database laid out as the browser lays it out, with the given rows.
void write_cookie_database(const QString& directory, const std::vector<Row>& rows)
{
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        database.setDatabaseName(directory + QStringLiteral("/Cookies"));
        ASSERT_TRUE(database.open());
        QSqlQuery query(database);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "CREATE TABLE cookies(creation_utc INTEGER NOT NULL,host_key TEXT NOT NULL,"
            "top_frame_site_key TEXT NOT NULL,name TEXT NOT NULL,value TEXT NOT NULL,"
            "encrypted_value BLOB NOT NULL,path TEXT NOT NULL,expires_utc INTEGER NOT NULL,"
            "is_secure INTEGER NOT NULL,is_httponly INTEGER NOT NULL,last_access_utc INTEGER NOT "
            "NULL,has_expires INTEGER NOT NULL,is_persistent INTEGER NOT NULL,priority INTEGER "
            "NOT NULL,samesite INTEGER NOT NULL,source_scheme INTEGER NOT NULL,source_port "
            "INTEGER NOT NULL,is_same_party INTEGER NOT NULL)")));
        // Each row gets a later creation time than the one before, in the order in which the test
        // expects the cookies back.
        int creation = 1;
        for (const Row& row : rows) {
            // Values are bound by position, so the calls below must follow the column order.
            // Columns filled with constants take no binding: the two expiry flags come right after
            // is_httponly, although last_access_utc lies between them.
            ASSERT_TRUE(query.prepare(QStringLiteral(
                "INSERT INTO cookies VALUES(?, ?, '', ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 1, -1, 1, "
                "80, 0)")));
            query.addBindValue(creation++);
            query.addBindValue(QString::fromUtf8(row.host));
            query.addBindValue(QString::fromUtf8(row.name));
            query.addBindValue(QString::fromUtf8(row.value));
            // The browser writes an empty blob, never NULL, where it keeps the value in clear.
            query.addBindValue(row.encrypted.isNull() ? QByteArray("") : row.encrypted);
            query.addBindValue(QString::fromUtf8(row.path));
            query.addBindValue(
                QVariant::fromValue<qint64>(row.expires ? browser_time(*row.expires) : 0));
            query.addBindValue(row.secure ? 1 : 0);
            query.addBindValue(row.http_only ? 1 : 0);
            query.addBindValue(row.expires ? 1 : 0);
            query.addBindValue(row.expires ? 1 : 0);
            ASSERT_TRUE(query.exec());
        }
    }
    // The block above has ended the query and the database object by now; Qt requires that before
    // a connection is removed, and the file is closed for the reader.
    QSqlDatabase::removeDatabase("writer");
}

TEST(KeptCookiesTest, UnexpiredReadableCookiesComeBackAsTheBrowserKeptThem)
{
    QTemporaryDir directory;
    // The same moment serves the rows and the read, so the cookie that ended a second earlier is
    // expired however slowly the test runs.
    const system_clock::time_point now = system_clock::now();
    const auto tomorrow = now + std::chrono::hours(24);
    write_cookie_database(
        directory.path(),
        {
            {"127.0.0.1", "_tb_token_", "abc123", {}, "/", tomorrow, false, true},
            {".taobao.com", "sn", "seller%3A%E5%AE%A2", {}, "/", tomorrow, true, false},
            {".taobao.com", "old", "gone", {}, "/", now - std::chrono::seconds(1), false, false},
            {".taobao.com", "sealed", "", QByteArray("v10\x01\x02", 5), "/", tomorrow, false,
             false},
            {".taobao.com", "cna", "kept", {}, "/sub", std::nullopt, false, false},
        });

    const std::vector<StoredCookie> cookies = read_kept_cookies(directory.path(), now);

    // Of the five rows, old has expired and sealed holds its value only in encrypted form, which
    // leaves three.
    ASSERT_EQ(cookies.size(), 3u);
    EXPECT_EQ(cookies[0].domain, "127.0.0.1");
    EXPECT_EQ(cookies[0].name, "_tb_token_");
    EXPECT_EQ(cookies[0].value, "abc123");
    EXPECT_TRUE(cookies[0].http_only);
    ASSERT_TRUE(cookies[0].expires);
    // The file keeps whole microseconds while the clock may count finer, so the time need not come
    // back exactly equal.
    EXPECT_LT(std::chrono::abs(*cookies[0].expires - tomorrow), std::chrono::milliseconds(1));
    EXPECT_EQ(cookies[1].domain, ".taobao.com");
    EXPECT_EQ(cookies[1].value, "seller%3A%E5%AE%A2");
    EXPECT_TRUE(cookies[1].secure);
    EXPECT_EQ(cookies[2].name, "cna");
    EXPECT_EQ(cookies[2].path, "/sub");
    // The 0 in the file has to come back as no expiry, not as a date in 1601.
    EXPECT_FALSE(cookies[2].expires);
}

TEST(KeptCookiesTest, NoDatabaseOrAnotherFileGivesNothing)
{
    QTemporaryDir directory;
    EXPECT_TRUE(read_kept_cookies(directory.path(), system_clock::now()).empty());

    // SQLite may look at a file's header only when it first reads from it, so the failure can come
    // from the query rather than from opening.
    QFile junk(directory.path() + QStringLiteral("/Cookies"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    EXPECT_TRUE(read_kept_cookies(directory.path(), system_clock::now()).empty());
}

} // namespace
