#pragma once

class QString;

// Where a notice reaches the seller outside the window: the desktop's notification service on
// Linux; on Windows, the tray icon's balloon (QSystemTrayIcon::showMessage) would be another
// channel of this kind.
class NoticeChannel
{
  public:
    virtual ~NoticeChannel() = default;
    // Hands the notice over without waiting for it to be shown.
    virtual void show(const QString& title, const QString& text) = 0;
};
