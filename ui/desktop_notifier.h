#pragma once

#include <QString>
#include <map>
#include <utility>

class NoticeChannel;

// The events the seller is told of outside the window.
enum class NoticeKind
{
    login_lost,
    login_back,          // a login was captured again and the run goes on
    daily_limit_reached, // the day's sending limit
    service_unreachable, // three cycles in a row
    sends_failing,       // five sends in a row
};

// Tells the seller of an event through a notice channel, at most once an hour for each kind of
// event by the program's clock, so that a state that lasts does not flood the desktop.
class DesktopNotifier final
{
  public:
    explicit DesktopNotifier(NoticeChannel& channel);
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Shows the notice of `kind` unless one of that kind was shown for the same shop within the
    // past hour; true when it was shown. A notice of a named shop begins with its name.
    bool notify(NoticeKind kind, const QString& shop = QString());

    // The notice's own words.
    static QString text_of(NoticeKind kind);

  private:
    NoticeChannel& m_channel;
    // Seconds, by the program's clock, by kind and shop.
    std::map<std::pair<NoticeKind, QString>, long long> m_last_shown;
};
