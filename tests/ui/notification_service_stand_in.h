#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Stands in for the desktop's notification service on a private session bus (the test runs under
// dbus-run-session): it registers org.freedesktop.Notifications on a connection of its own and
// records every notice it is sent.
class NotificationServiceStandIn final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Notice
    {
        QString app_name;
        QString summary;
        QString body;
    };

    NotificationServiceStandIn();
    ~NotificationServiceStandIn() override;

    // Whether the service name and object were registered on the bus.
    bool registered() const { return m_registered; }
    const QList<Notice>& notices() const { return m_notices; }

  public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout);

  private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QList<Notice> m_notices;
};
