#include "session/login_session.h"

#include "session/login_browser_window.h"
#include "session/session_keeper.h"
#include "shop/shop_settings.h"

#include <QStandardPaths>

LoginSession::LoginSession(MainWindow& window, SessionState& session,
                           const QString& browser_storage, const ShopSettings& settings,
                           RunLog& log)
    : m_login_window(std::make_unique<LoginBrowserWindow>(
          browser_storage, QString::fromStdString(settings.seller_admin_url), session, log)),
      m_keeper(std::make_unique<SessionKeeper>(window, *m_login_window, session, settings, log))
{}

LoginSession::~LoginSession() = default;

QString browser_storage_directory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/browser");
}
