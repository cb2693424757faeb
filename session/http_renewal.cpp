#include "session/http_renewal.h"

#include "session/set_cookie.h"
#include "shop/shop_client.h"

bool renew_over_http(CookieJar& jar, const ShopClient& client,
                     std::chrono::system_clock::time_point now)
{
    const std::string cookie = jar.cookie_text(client.settings().seller_admin_url, true, now);
    const SellerPageReply page = client.load_seller_page(cookie);
    if (!page.answered)
        return false;
    // As a browser does, whatever the status: an error page may still end a session.
    for (const HttpSetCookie& set_cookie : page.set_cookies)
        apply_set_cookie(jar, set_cookie.value, set_cookie.url, now);
    return page.status >= 200 && page.status < 300;
}
