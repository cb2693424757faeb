/*
 * Opens the profile's SQLite cookie file read-only under a connection name of its own, turns its
 * rows into cookies and drops the connection before returning. Rows with an empty value or a past
 * expiry are skipped on the way. A missing file, a failed open and a failed query all end in an
 * empty list, so the caller can't tell them from a profile without cookies.
 */
#include "session/kept_cookies.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {

// The browser counts expiry in microseconds since 1601-01-01 (UTC).
constexpr std::int64_t kMicrosecondsFrom1601To1970 = 11644473600LL * 1000000;

// Shifts the epoch, then casts to the system clock's own tick, which need not be a microsecond:
// 11644473601000000 becomes one second after the start of 1970.
std::chrono::system_clock::time_point from_browser_time(std::int64_t microseconds)
{
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::microseconds(microseconds - kMicrosecondsFrom1601To1970)));
}

std::vector<StoredCookie> read_cookie_rows(QSqlDatabase& database,
                                           std::chrono::system_clock::time_point now)
{
    std::vector<StoredCookie> cookies;
    QSqlQuery query(database);
    // The value(n) calls below go by the order of these columns, so the two must change together.
    // Older cookies come first.
    if (!query.exec(QStringLiteral("SELECT host_key, name, value, path, expires_utc, is_secure, "
                                   "is_httponly, has_expires FROM cookies ORDER BY creation_utc")))
        return cookies;
    while (query.next()) {
        StoredCookie cookie;
        cookie.domain = query.value(0).toString().toStdString();
        cookie.name = query.value(1).toString().toStdString();
        cookie.value = query.value(2).toString().toStdString();
        cookie.path = query.value(3).toString().toStdString();
        cookie.secure = query.value(5).toBool();
        cookie.http_only = query.value(6).toBool();
        // A cookie without an expiry leaves `expires` unset, and the check below then keeps it
        // whatever `now` is.
        if (query.value(7).toBool())
            cookie.expires = from_browser_time(query.value(4).toLongLong());
        // An empty value is one the browser keeps encrypted: of no use to a request.
        if (cookie.value.empty() || (cookie.expires && *cookie.expires <= now))
            continue;
        if (cookie.path.empty())
            cookie.path = "/";
        cookies.push_back(std::move(cookie));
    }
    return cookies;
}

} // namespace

std::vector<StoredCookie> read_kept_cookies(const QString& storage_directory,
                                            std::chrono::system_clock::time_point now)
{
    const QString file = QDir(storage_directory).filePath(QStringLiteral("Cookies"));
    if (!QFileInfo::exists(file))
        return {};
    std::vector<StoredCookie> cookies;
    // The connection lives only within this call: the thread and the address of this call's result
    // tell it from those of any other call that runs meanwhile.
    const QString connection = QStringLiteral("kept-cookies-%1-%2")
                                   .arg(reinterpret_cast<quintptr>(QThread::currentThread()), 0, 16)
                                   .arg(reinterpret_cast<quintptr>(&cookies), 0, 16);
    {
        // The inner block destroys this handle before removeDatabase, which needs a connection
        // that no handle or query still uses.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(file);
        // Must be set before open() to take effect.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (database.open())
            cookies = read_cookie_rows(database, now);
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return cookies;
}
