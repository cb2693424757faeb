#pragma once

#include "engine/task.h"
#include "session/cookie_jar.h"

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class ShopClient;

// The shop's cookies as the program holds them: the login is read from them, the keep-alive
// renews them over the shop's own HTTP client, and the login browser gets them back at each of
// its starts. They are kept in a file of their own, readable by the seller alone, so that a login
// outlives a restart; each change is written off the window thread. Window thread only.
class ShopCookies final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShopCookies)

  public:
    // Loads what `file` kept (none when it is missing).
    explicit ShopCookies(QString file, QObject* parent = nullptr);
    // Writes a change not yet written.
    ~ShopCookies() override;

    const CookieJar& jar() const { return m_jar; }
    std::vector<StoredCookie> cookies() const { return m_jar.cookies(); }
    // The browser's cookies, which it held while it ran, replace the program's.
    void replace(std::vector<StoredCookie> cookies);

    // Loads the seller page over `shop`'s HTTP client with these cookies and takes what the reply
    // sets and deletes; false when no page answered. The exchange runs off
    // the window thread; a change made meanwhile by the browser wins over the reply's.
    Task<bool> renew_over_http(const ShopClient& shop);

  private:
    void save();
    Task<> write_changes();

    const std::string m_file;
    CookieJar m_jar;
    // Raised by each change, so that a renewal over HTTP knows whether the jar moved under it.
    std::uint64_t m_generation = 0;
    Task<> m_writing;
    bool m_write_again = false;
    bool m_unwritten = false;
};
