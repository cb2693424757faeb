#pragma once

#include "ui/notice_channel.h"

#include <QDBusConnection>

// Notices through the desktop's notification service, org.freedesktop.Notifications on the
// session bus. Nothing is shown (and nothing fails) where no such service runs.
class FreedesktopNotices final : public NoticeChannel
{
  public:
    explicit FreedesktopNotices(QDBusConnection bus = QDBusConnection::sessionBus());
    void show(const QString& title, const QString& text) override;

  private:
    QDBusConnection m_bus;
};
