#include "tests/ui/tray_entries.h"
#include "ui/minimize_to_tray.h"
#include "ui/program_icon.h"
#include "ui/tray_icon.h"
#include "ui/tray_state_icons.h"

#include <QAction>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(TrayIcon, ShowsTheRunInTooltipAndMenu)
{
    struct Case
    {
        RunDisplay display;
        const char* tool_tip;
        const char* pause_text;
        bool auto_send_enabled;
    };
    // A display holds the phase, whether the login is lost, the seconds to the next send (-1 for
    // none) and today's count. 754 seconds show as 12分34秒, since 754 = 12 * 60 + 34. The paused
    // row shows no countdown although it has 60 seconds, and a lost login replaces the running
    // text but keeps the countdown.
    const Case cases[] = {
        {{TrayPhase::stopped, false, -1, 0},
         "青禾助手：未在发券\n今日成功发券：0张",
         "暂停发券",
         true},
        {{TrayPhase::running, false, 754, 12},
         "青禾助手：自动发券中\n下次发券：12分34秒后\n今日成功发券：12张",
         "暂停发券",
         false},
        {{TrayPhase::running, false, -1, 3},
         "青禾助手：自动发券中\n今日成功发券：3张",
         "暂停发券",
         false},
        {{TrayPhase::paused, false, 60, 5},
         "青禾助手：已暂停发券\n今日成功发券：5张",
         "恢复发券",
         false},
        {{TrayPhase::running, true, 59, 7},
         "青禾助手：登陆已失效，请重新登陆\n下次发券：0分59秒后\n今日成功发券：7张",
         "暂停发券",
         false},
    };
    TrayIcon tray;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool_tip);
        tray.show_run(c.display);
        EXPECT_EQ(tray.tool_tip(), QString::fromUtf8(c.tool_tip));
        EXPECT_EQ(tray.pause_action()->text(), QString::fromUtf8(c.pause_text));
        // Starting is possible only while stopped; pause and stop are its exact opposite, so one
        // flag in the table covers all three.
        EXPECT_EQ(tray.auto_send_action()->isEnabled(), c.auto_send_enabled);
        EXPECT_EQ(tray.pause_action()->isEnabled(), !c.auto_send_enabled);
        EXPECT_EQ(tray.stop_action()->isEnabled(), !c.auto_send_enabled);
        EXPECT_TRUE(tray.show_window_action()->isEnabled());
        EXPECT_TRUE(tray.quit_action()->isEnabled());
    }
}

TEST(TrayIcon, APauseThatWaitsOffersToResumeAsThePauseButtonDoes)
{
    TrayIcon tray;
    tray.show_run({TrayPhase::running, false, -1, 0, true});
    EXPECT_EQ(tray.pause_action()->text(), QStringLiteral("恢复发券"));
    EXPECT_TRUE(tray.pause_action()->isEnabled());
    EXPECT_TRUE(tray.stop_action()->isEnabled());
    EXPECT_FALSE(tray.auto_send_action()->isEnabled());
}

TEST(TrayIcon, SeveralShopsAreCountedByStateAndTheEntriesNameTheShopTheyActOn)
{
    const RunDisplay running{TrayPhase::running, false, 75, 2};
    const RunDisplay paused{TrayPhase::paused, false, -1, 1};
    const RunDisplay stopped{TrayPhase::stopped, false, -1, 0};
    const RunDisplay lost{TrayPhase::running, true, -1, 4};
    const RunDisplay pausing{TrayPhase::running, false, -1, 0, true};
    const struct
    {
        std::vector<RunDisplay> shops;
        int acted_on;
        const char* first_line;
        // What 自动发券, 暂停发券 and 停止发券 read, "" for one that is off.
        std::array<std::string, 3> entries;
    } cases[] = {
        {{running, running, stopped},
         0,
         "青禾助手：2 家发券中，1 家未在发券",
         {"", "暂停发券（店铺1）", "停止发券（店铺1）"}},
        {{running, running, stopped},
         2,
         "青禾助手：2 家发券中，1 家未在发券",
         {"自动发券（店铺3）", "", ""}},
        {{paused, paused},
         1,
         "青禾助手：2 家已暂停发券",
         {"", "恢复发券（店铺2）", "停止发券（店铺2）"}},
        {{stopped, lost, paused, running},
         1,
         "青禾助手：1 家发券中，1 家已暂停发券，1 家未在发券，1 家登陆已失效",
         {"", "暂停发券（店铺2）", "停止发券（店铺2）"}},
        {{pausing, stopped},
         0,
         "青禾助手：1 家发券中，1 家未在发券",
         {"", "恢复发券（店铺1）", "停止发券（店铺1）"}},
        // No shop shown: nothing for the entries to act on.
        {{running, stopped}, -1, "青禾助手：1 家发券中，1 家未在发券", {"", "", ""}},
    };
    TrayIcon tray;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first_line);
        SCOPED_TRACE(c.acted_on);
        std::vector<ShopDisplay> shops;
        for (const RunDisplay& run : c.shops)
            shops.push_back({QStringLiteral("店铺%1").arg(shops.size() + 1), run});
        tray.show_shops(stopped, shops, c.acted_on);
        const QStringList lines = tray.tool_tip().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.front().toStdString(), c.first_line);
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(c.shops.size() + 2));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("店铺1："))) << lines[1].toStdString();
        int successes = 0;
        for (const RunDisplay& run : c.shops)
            successes += run.successes_today;
        EXPECT_EQ(lines.back(), QStringLiteral("今日成功发券：%1张").arg(successes));
        EXPECT_EQ(tray_entries(tray), c.entries);
    }
    EXPECT_EQ(TrayIcon::tool_tip_for(std::vector<ShopDisplay>{{QStringLiteral("店铺1"), running},
                                                              {QStringLiteral("店铺2"), lost}})
                  .toStdString(),
              "青禾助手：1 家发券中，1 家登陆已失效\n"
              "店铺1：自动发券中，下次发券：1分15秒后，今日2张\n"
              "店铺2：登陆已失效，请重新登陆，今日4张\n"
              "今日成功发券：6张");
}

TEST(TrayIcon, EachStateHasAnIconOfItsOwn)
{
    // The images keep this order, so images[2] further down is the paused one.
    const std::pair<TrayPhase, bool> states[] = {{TrayPhase::stopped, false},
                                                 {TrayPhase::running, false},
                                                 {TrayPhase::paused, false},
                                                 {TrayPhase::running, true}};
    std::vector<QImage> images;
    for (const auto& [phase, login_lost] : states)
        images.push_back(tray_state_icon(phase, login_lost).pixmap(32, 32).toImage());
    // Starting j at i + 1 compares each pair once: six comparisons for four images.
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_FALSE(images[i].isNull());
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << i << " " << j;
    }

    TrayIcon tray;
    tray.show_run({TrayPhase::paused, false, -1, 0});
    EXPECT_EQ(tray.system_tray_icon()->icon().pixmap(32, 32).toImage(), images[2]);
}

TEST(TrayIcon, ShowsTheProgramIconUnderTheStateBadge)
{
    const QImage program = program_icon().pixmap(64, 64).toImage();
    ASSERT_FALSE(program.isNull());
    // At 64 x 64 the two squares compared cover pixels 0 to 27 and 36 to 63 in both directions;
    // the band from 28 to 35 between them is left unchecked.
    for (const TrayPhase phase : {TrayPhase::stopped, TrayPhase::running, TrayPhase::paused}) {
        const QImage shown = tray_state_icon(phase, false).pixmap(64, 64).toImage();
        // The sprout's upper left is the program's own; the badge covers the lower right.
        EXPECT_EQ(shown.copy(0, 0, 28, 28), program.copy(0, 0, 28, 28));
        EXPECT_NE(shown.copy(36, 36, 28, 28), program.copy(36, 36, 28, 28));
    }
}

TEST(TrayIcon, EachMenuEntryEmitsItsSignalWhereItsButtonWouldWork)
{
    TrayIcon tray;
    const RunDisplay stopped{TrayPhase::stopped, false, -1, 0};
    const RunDisplay running{TrayPhase::running, false, 10, 0};
    const RunDisplay paused{TrayPhase::paused, false, -1, 0};
    // Each action is paired with a phase in which it is enabled, because trigger() does nothing on
    // a disabled action.
    const struct
    {
        RunDisplay display;
        QAction* action;
        void (TrayIcon::*signal)();
    } entries[] = {
        {stopped, tray.show_window_action(), &TrayIcon::show_window_requested},
        {stopped, tray.auto_send_action(), &TrayIcon::auto_send_requested},
        {running, tray.pause_action(), &TrayIcon::pause_requested},
        {paused, tray.pause_action(), &TrayIcon::pause_requested},
        {paused, tray.stop_action(), &TrayIcon::stop_requested},
        {running, tray.quit_action(), &TrayIcon::quit_requested},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.action->text().toStdString());
        tray.show_run(entry.display);
        // QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto& other : entries)
            spies.push_back(std::make_unique<QSignalSpy>(&tray, other.signal));
        entry.action->trigger();
        // Signals are compared, not row numbers: pause_requested stands in two rows, so triggering
        // pause must raise the count of both its spies to 1 and leave the others at 0.
        for (std::size_t j = 0; j < spies.size(); ++j)
            EXPECT_EQ(spies[j]->count(), entries[j].signal == entry.signal ? 1 : 0) << j;
    }
    QSignalSpy shown(&tray, &TrayIcon::show_window_requested);
    // Emitted by hand in place of real clicks: Trigger asks for the window, while Context must
    // not, which leaves the count at 1.
    emit tray.system_tray_icon()->activated(QSystemTrayIcon::Trigger);
    emit tray.system_tray_icon()->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(shown.count(), 1);
}

TEST(MinimizeToTray, HidesTheMinimizedWindowOnlyWhileTheTrayShowsTheIcon)
{
    for (const bool tray_shown : {true, false}) {
        SCOPED_TRACE(tray_shown);
        QMainWindow window;
        new MinimizeToTray(window, [tray_shown] { return tray_shown; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setWindowState(Qt::WindowMinimized);
        // Hiding may come only after later events, so that case waits for it. In the other case
        // the pending events are run first, to give an unwanted hide its chance to happen.
        if (tray_shown) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isHidden(); }));
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(window.isVisible());
        }
        // Called in both rounds, so it has to bring back a hidden window as well as one that is
        // merely minimized.
        bring_window_back(window);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
    }
}

} // namespace
