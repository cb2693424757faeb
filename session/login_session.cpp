#include "session/login_session.h"

#include "session/login_browser_window.h"
#include "session/session_keeper.h"
#include "shop/shop_settings.h"

#include <QStandardPaths>

LoginSession::LoginSession(SessionState& session, const ShopClient& shop,
                           const QString& browser_storage, const ShopSettings& settings,
                           RunLog& log)
    : m_login_window(std::make_unique<LoginBrowserWindow>(
          browser_storage, QString::fromStdString(settings.seller_admin_url), session, log)),
      m_keeper(std::make_unique<SessionKeeper>(*m_login_window, session, shop, settings, log))
{}

LoginSession::~LoginSession() = default;

QString browser_storage_directory(const QString& shop_group)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                         QStringLiteral("/browser");
    return shop_group.isEmpty() ? base : base + QLatin1Char('-') + shop_group;
}
