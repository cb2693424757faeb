/*
 * Turns the browser store's signals into batched changes of the jar. Each report is converted at
 * once, queued with its kind and starts the timer anew; the timer's end applies the whole queue.
 * Reports at 0, 40 and 90 ms therefore reach the jar together at about 190 ms.
 */
#include "session/cookie_store_mirror.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>

CookieStoreMirror::CookieStoreMirror(QWebEngineCookieStore* store, QObject* parent)
    : QObject(parent)
{
    // Reports of one response come within milliseconds of each other.
    m_settle.setSingleShot(true);
    m_settle.setInterval(100);
    connect(&m_settle, &QTimer::timeout, this, &CookieStoreMirror::apply_changes);
    connect(store, &QWebEngineCookieStore::cookieAdded, this,
            [this](const QNetworkCookie& cookie) { queue_change(cookie, true); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this,
            [this](const QNetworkCookie& cookie) { queue_change(cookie, false); });
}

// These go straight into the jar, past the queue, and would overwrite reports already applied, so
// add them before such reports arrive.
void CookieStoreMirror::add_kept_cookies(std::vector<StoredCookie> cookies)
{
    for (StoredCookie& cookie : cookies)
        m_jar.store(std::move(cookie));
}

StoredCookie CookieStoreMirror::stored_cookie(const QNetworkCookie& cookie)
{
    StoredCookie stored;
    stored.name = cookie.name().toStdString();
    stored.value = cookie.value().toStdString();
    stored.domain = cookie.domain().toStdString();
    // The jar sends no cookie with an empty path and compares paths when removing, so additions
    // and removals both get "/" here.
    stored.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
    stored.secure = cookie.isSecure();
    stored.http_only = cookie.isHttpOnly();
    if (!cookie.isSessionCookie()) {
        stored.expires = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(cookie.expirationDate().toMSecsSinceEpoch()));
    }
    return stored;
}

void CookieStoreMirror::queue_change(const QNetworkCookie& cookie, bool added)
{
    m_changes.emplace_back(stored_cookie(cookie), added);
    m_settle.start();
}

void CookieStoreMirror::apply_changes()
{
    // Applied in the order of arrival: a removal followed by an addition of the same cookie leaves
    // the new one.
    for (auto& [cookie, added] : m_changes) {
        if (added)
            m_jar.store(std::move(cookie));
        else
            m_jar.remove(cookie);
    }
    m_changes.clear();
}
