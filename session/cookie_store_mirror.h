#pragma once

#include "session/cookie_jar.h"

#include <QObject>
#include <QTimer>
#include <utility>
#include <vector>

class QNetworkCookie;
class QWebEngineCookieStore;

// Keeps a CookieJar in step with a browser profile's cookie store, which offers its cookies only
// through signals, so that the session can read them at any moment. The browser reports the
// cookies of one response one by one; they reach the jar together once the reports have paused,
// so that a read never sees a login's token without the rest of its cookies.
class CookieStoreMirror final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CookieStoreMirror)

  public:
    CookieStoreMirror(QWebEngineCookieStore* store, QObject* parent = nullptr);

    const CookieJar& jar() const { return m_jar; }

    // Cookies the store holds without having reported them: those it kept on disk from an
    // earlier run. Later reports of the store replace them.
    void add_kept_cookies(std::vector<StoredCookie> cookies);

  private:
    static StoredCookie stored_cookie(const QNetworkCookie& cookie);
    void queue_change(const QNetworkCookie& cookie, bool added);
    void apply_changes();

    CookieJar m_jar;
    std::vector<std::pair<StoredCookie, bool>> m_changes; // the cookie, and whether it was added
    QTimer m_settle;
};
