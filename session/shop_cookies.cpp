#include "session/shop_cookies.h"

#include "engine/window_awaits.h"
#include "session/cookie_file.h"
#include "session/http_renewal.h"
#include "shop/shop_client.h"

#include <chrono>
#include <utility>

ShopCookies::ShopCookies(QString file, QObject* parent)
    : QObject(parent), m_file(file.toStdString())
{
    // At start-up, before any window is shown: a small file of the seller's own.
    m_jar.replace_all(load_cookie_file(m_file, std::chrono::system_clock::now()));
}

ShopCookies::~ShopCookies()
{
    // A write under way finishes as its task goes; the last change, if it came after it, is
    // written here, in the program's last moments.
    m_writing.reset();
    if (m_unwritten)
        save_cookie_file(m_file, m_jar.cookies());
}

void ShopCookies::replace(std::vector<StoredCookie> cookies)
{
    // A running browser is read every half second; only a change is written.
    CookieJar read;
    read.replace_all(std::move(cookies));
    if (read.cookies() == m_jar.cookies())
        return;
    m_jar = std::move(read);
    ++m_generation;
    save();
}

Task<bool> ShopCookies::renew_over_http(const ShopClient& shop)
{
    const std::uint64_t generation = m_generation;
    auto load = [jar = m_jar, &shop]() mutable {
        const bool answered = ::renew_over_http(jar, shop, std::chrono::system_clock::now());
        return std::make_pair(answered, std::move(jar));
    };
    auto [answered, renewed] = co_await off_window_thread(std::move(load));
    if (answered && generation == m_generation) {
        m_jar = std::move(renewed);
        ++m_generation;
        save();
    }
    co_return answered;
}

void ShopCookies::save()
{
    m_unwritten = true;
    if (!m_writing.done()) {
        m_write_again = true;
        return;
    }
    m_writing = write_changes();
    m_writing.start();
}

Task<> ShopCookies::write_changes()
{
    do {
        m_write_again = false;
        m_unwritten = false;
        auto write = [file = m_file, cookies = m_jar.cookies()] {
            return save_cookie_file(file, cookies);
        };
        if (!co_await off_window_thread(std::move(write)))
            m_unwritten = true;
    } while (m_write_again);
}
