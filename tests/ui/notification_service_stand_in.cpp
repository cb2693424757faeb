/*
 * Puts an object on a session-bus connection of its own under the desktop notification name and
 * path, and answers each call by storing three of its texts and returning an id.
 */
#include "tests/ui/notification_service_stand_in.h"

namespace {

const QString kConnectionName = QStringLiteral("notification-service-stand-in");

} // namespace

NotificationServiceStandIn::NotificationServiceStandIn()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName))
{
    // The object goes up before the name, so a caller that finds the name also finds the object;
    // the first failing step skips the rest.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                        QDBusConnection::ExportAllSlots) &&
                   m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

NotificationServiceStandIn::~NotificationServiceStandIn()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(kConnectionName);
}

uint NotificationServiceStandIn::Notify(const QString& app_name, uint, const QString&,
                                        const QString& summary, const QString& body,
                                        const QStringList&, const QVariantMap&, int)
{
    m_notices.append({app_name, summary, body});
    // The notice is appended first, so ids begin at 1.
    return static_cast<uint>(m_notices.size());
}
