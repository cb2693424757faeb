#include "session/login_session.h"

#include "session/login_browser_window.h"
#include "session/private_file.h"
#include "session/session_keeper.h"
#include "session/shop_cookies.h"
#include "shop/shop_settings.h"

#include <QDir>
#include <QStandardPaths>

namespace {

std::unique_ptr<ShopCookies> shop_cookies_in(const QString& shop_folder)
{
    make_private_folder(shop_folder.toStdString());
    return std::make_unique<ShopCookies>(QDir(shop_folder).filePath(QStringLiteral("cookies")));
}

} // namespace

LoginSession::LoginSession(SessionState& session, const ShopClient& shop,
                           const QString& shop_folder, const ShopSettings& settings, RunLog& log)
    : m_cookies(shop_cookies_in(shop_folder)),
      m_login_window(std::make_unique<LoginBrowserWindow>(
          QDir(shop_folder).filePath(QStringLiteral("profile")),
          QString::fromStdString(settings.seller_admin_url), settings.login_browser, *m_cookies,
          shop, session, log)),
      m_keeper(std::make_unique<SessionKeeper>(*m_login_window, session, shop, settings, log))
{}

// Defined here because unique_ptr needs the complete types to delete them.
LoginSession::~LoginSession() = default;

// Group "b" gives ".../browser-b", an empty group ".../browser".
QString browser_storage_directory(const QString& shop_group)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                         QStringLiteral("/browser");
    return shop_group.isEmpty() ? base : base + QLatin1Char('-') + shop_group;
}
