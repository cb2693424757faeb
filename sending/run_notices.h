#pragma once

#include <QString>

class DesktopNotifier;

// Turns what happens in the run into the notices the seller gets outside the window: a lost login
// and its return, the day's limit, a service unreachable for three cycles in a row and five sends
// in a row that failed. The notifier keeps each kind to one an hour.
class RunNotices final
{
  public:
    static constexpr int kUnreachableCycles = 3;
    static constexpr int kFailedSends = 5;

    explicit RunNotices(DesktopNotifier& notifier) : m_notifier(notifier) {}

    // The shop the notices name; none while the program holds one shop.
    void name_shop(const QString& name) { m_shop = name; }
    RunNotices(const RunNotices&) = delete;
    RunNotices& operator=(const RunNotices&) = delete;

    // A cycle's visitor count came back; `unreachable` when no reply came at all.
    void count_done(bool unreachable);
    // A send came back; `failed` when it was not answered (or answered with the login page).
    void send_done(bool failed);
    void budget_reached();
    void login_lost();
    // A login was captured after one was lost: the run goes on.
    void login_back();

  private:
    DesktopNotifier& m_notifier;
    QString m_shop;
    int m_unreachable_cycles = 0;
    int m_failed_sends = 0;
};
