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

    // Asks the store for all its cookies, those kept on disk from an earlier run included; they
    // arrive through cookieAdded. The browser calls this once its first page has loaded, when the
    // store is surely in use.
    void load_kept_cookies();

  private:
    static StoredCookie stored_cookie(const QNetworkCookie& cookie);
    void queue_change(const QNetworkCookie& cookie, bool added);
    void apply_changes();

    QWebEngineCookieStore* m_store;

    CookieJar m_jar;
    std::vector<std::pair<StoredCookie, bool>> m_changes; // the cookie, and whether it was added
    QTimer m_settle;
};
