#include "ui/freedesktop_notices.h"

#include "ui/program_name.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

FreedesktopNotices::FreedesktopNotices(QDBusConnection bus) : m_bus(std::move(bus)) {}

void FreedesktopNotices::show(const QString& title, const QString& text)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // service's default).
    call << program_name() << 0u << QStringLiteral("dialog-information") << title << text
         << QStringList() << QVariantMap() << -1;
    // Sent without waiting for the reply: the window thread never waits on the bus.
    m_bus.send(call);
}
