/*
 * Notices are checked for how often they appear, what they say and whether they reach the desktop.
 * The notifier asks the program's clock whether a kind may be shown again and passes permitted
 * notices to a channel, which is either a recorder in memory or the real D-Bus one. The clock is
 * replaced for the timed tests and restored when its helper goes out of scope.
 */
#include "engine/local_clock.h"
#include "tests/ui/notification_service_stand_in.h"
#include "ui/desktop_notifier.h"
#include "ui/freedesktop_notices.h"
#include "ui/notice_channel.h"

#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Joins title and text into one string per notice; the rate test needs just the number of them.
struct RecordingChannel final : NoticeChannel
{
    void show(const QString& title, const QString& text) override
    {
        shown.push_back(title + QStringLiteral(" | ") + text);
    }
    std::vector<QString> shown;
};

// The program's clock, set by the test.
class SetClock final
{
  public:
    SetClock()
    {
        // The installed function refers to this object, so it must be removed before the object is
        // gone.
        set_local_clock([this] { return m_now; });
    }
    ~SetClock() { set_local_clock({}); }
    void set(int hour, int minute, int second = 0, int day = 10)
    {
        m_now = {2024, 5, day, hour, minute, second, 0};
    }

  private:
    LocalDateTime m_now{2024, 5, 10, 9, 0, 0, 0};
};

TEST(DesktopNotifier, ShowsEachKindAtMostOnceAnHour)
{
    struct Step
    {
        int day, hour, minute, second;
        NoticeKind kind;
        bool shown;
    };
    // Each kind has its own hour, counted from its last notice shown. The refusal at 9:00:30 does
    // not extend it: login_lost is still refused at 9:59:59 and allowed at 10:00:00. A clock
    // earlier than the last notice also allows one, or setting it back from 9:03 to 8:00 would
    // silence the kind for over two hours.
    const Step steps[] = {
        {10, 9, 0, 0, NoticeKind::login_lost, true},
        {10, 9, 0, 30, NoticeKind::login_lost, false},
        {10, 9, 1, 0, NoticeKind::login_back, true},
        {10, 9, 2, 0, NoticeKind::service_unreachable, true},
        {10, 9, 3, 0, NoticeKind::sends_failing, true},
        {10, 9, 4, 0, NoticeKind::daily_limit_reached, true},
        {10, 9, 59, 59, NoticeKind::login_lost, false},
        {10, 10, 0, 0, NoticeKind::login_lost, true},
        {10, 10, 0, 59, NoticeKind::login_back, false},
        {10, 10, 1, 0, NoticeKind::login_back, true},
        {10, 8, 0, 0, NoticeKind::sends_failing, true}, // the clock was set back
        {11, 0, 5, 0, NoticeKind::daily_limit_reached, true},
    };
    SetClock clock;
    RecordingChannel channel;
    DesktopNotifier notifier(channel);
    std::size_t shown = 0;
    for (const Step& step : steps) {
        clock.set(step.hour, step.minute, step.second, step.day);
        EXPECT_EQ(notifier.notify(step.kind), step.shown)
            << step.day << " " << step.hour << ":" << step.minute << ":" << step.second;
        // Adds up the expected notices, so the channel is shown to receive none for a refused
        // step.
        shown += step.shown ? 1 : 0;
    }
    EXPECT_EQ(channel.shown.size(), shown);
}

TEST(DesktopNotifier, EachKindNamesItsEventInItsOwnWords)
{
    const struct
    {
        NoticeKind kind;
        const char* words;
    } cases[] = {
        {NoticeKind::login_lost, "登陆已失效"},    {NoticeKind::login_back, "已重新登陆"},
        {NoticeKind::daily_limit_reached, "上限"}, {NoticeKind::service_unreachable, "连续3次"},
        {NoticeKind::sends_failing, "连续5张"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(DesktopNotifier::text_of(c.kind).contains(QString::fromUtf8(c.words)))
            << c.words;
}

TEST(DesktopNotifier, ReachesTheDesktopsNotificationService)
{
    NotificationServiceStandIn service;
    ASSERT_TRUE(service.registered()) << "run under dbus-run-session";
    SetClock clock;
    FreedesktopNotices channel;
    DesktopNotifier notifier(channel);
    notifier.notify(NoticeKind::login_lost);
    notifier.notify(NoticeKind::login_lost);
    notifier.notify(NoticeKind::sends_failing);
    // Delivery is asynchronous, so the event loop must run until the notices arrive. Three calls
    // give two, because the clock stands still and the repeated login_lost falls within its hour.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.notices().size() == 2; }));
    const auto& notices = service.notices();
    EXPECT_EQ(notices[0].app_name, QStringLiteral("青禾助手"));
    EXPECT_EQ(notices[0].summary, QStringLiteral("青禾助手"));
    EXPECT_TRUE(notices[0].body.contains(QStringLiteral("登陆已失效")));
    EXPECT_EQ(notices[1].body, DesktopNotifier::text_of(NoticeKind::sends_failing));
}

TEST(DesktopNotifier, WithoutAServiceNothingFails)
{
    FreedesktopNotices channel;
    // The check is that show returns normally; it has no result to compare.
    channel.show(QStringLiteral("青禾助手"), QStringLiteral("x"));
    SUCCEED();
}

} // namespace
