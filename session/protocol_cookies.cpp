#include "session/protocol_cookies.h"

#include <QJsonObject>
#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::system_clock;

std::string text(const QJsonObject& cookie, const char* key)
{
    return cookie.value(QLatin1String(key)).toString().toStdString();
}

} // namespace

std::vector<StoredCookie> cookies_from_protocol(const QJsonArray& cookies)
{
    std::vector<StoredCookie> stored;
    for (const QJsonValue& value : cookies) {
        const QJsonObject cookie = value.toObject();
        StoredCookie one;
        one.name = text(cookie, "name");
        one.value = text(cookie, "value");
        one.domain = text(cookie, "domain");
        one.path = text(cookie, "path");
        if (one.path.empty())
            one.path = "/";
        one.secure = cookie.value(QStringLiteral("secure")).toBool();
        one.http_only = cookie.value(QStringLiteral("httpOnly")).toBool();
        const double expires = cookie.value(QStringLiteral("expires")).toDouble(-1);
        if (!cookie.value(QStringLiteral("session")).toBool() && expires > 0)
            one.expires = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(expires)));
        if (one.name.empty() || one.domain.empty())
            continue;
        stored.push_back(std::move(one));
    }
    return stored;
}

QJsonArray cookies_to_protocol(const std::vector<StoredCookie>& cookies)
{
    QJsonArray given;
    for (const StoredCookie& cookie : cookies) {
        QJsonObject one{{QStringLiteral("name"), QString::fromStdString(cookie.name)},
                        {QStringLiteral("value"), QString::fromStdString(cookie.value)},
                        {QStringLiteral("path"), QString::fromStdString(cookie.path)},
                        {QStringLiteral("secure"), cookie.secure},
                        {QStringLiteral("httpOnly"), cookie.http_only}};
        const QString domain = QString::fromStdString(cookie.domain);
        if (domain.startsWith(QLatin1Char('.'))) {
            one.insert(QStringLiteral("domain"), domain);
        } else {
            // A host-only cookie is given by its address: given a domain, the browser would make
            // it a domain cookie.
            const QString scheme =
                cookie.secure ? QStringLiteral("https://") : QStringLiteral("http://");
            one.insert(QStringLiteral("url"),
                       scheme + domain + QString::fromStdString(cookie.path));
        }
        if (cookie.expires)
            one.insert(QStringLiteral("expires"),
                       std::chrono::duration<double>(cookie.expires->time_since_epoch()).count());
        given.append(one);
    }
    return given;
}
