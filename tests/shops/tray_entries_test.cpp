#include "sending/run_outside_window.h"
#include "tests/shops/three_shops_fixture.h"
#include "tests/ui/tray_entries.h"
#include "ui/notice_channel.h"

#include <QAction>
#include <gtest/gtest.h>
#include <vector>

namespace {

class QuietNotices final : public NoticeChannel
{
  public:
    void show(const QString&, const QString&) override {}
};

// The tray of the three shops, its entries acting on the shop the test shows.
class TrayEntriesTest : public ::testing::Test, public ThreeShopsFixture
{
  protected:
    TrayEntriesTest() : m_outside(window(), m_notices)
    {
        for (int index = 0; index < kShops; ++index)
            m_outside.add_shop(shop(index).run(), shop(index).session(), shop(index).entry().name);
    }
    ~TrayEntriesTest() override
    {
        for (int index = 0; index < kShops; ++index)
            m_outside.remove_shop(shop(index).run());
    }

    // Brings each shop to its phase: running between two cycles, paused or stopped.
    bool bring_to(const std::vector<RunPhase>& phases)
    {
        stop_all_and_settle();
        for (int index = 0; index < kShops; ++index)
            if (phases[index] != RunPhase::idle)
                shop(index).run().auto_send();
        const int cycles[] = {cycles_done(0), cycles_done(1), cycles_done(2)};
        if (!wait_until([&] {
                for (int index = 0; index < kShops; ++index)
                    if (phases[index] != RunPhase::idle && cycles_done(index) <= cycles[index])
                        return false;
                return true;
            }))
            return false;
        for (int index = 0; index < kShops; ++index)
            if (phases[index] == RunPhase::paused)
                shop(index).run().pause_or_resume();
        return phases_reach(phases);
    }
    bool phases_reach(const std::vector<RunPhase>& phases)
    {
        return wait_until([&] {
            for (int index = 0; index < kShops; ++index)
                if (shop(index).run().phase() != phases[index])
                    return false;
            return true;
        });
    }

    QuietNotices m_notices;
    RunOutsideWindow m_outside;
};

TEST_F(TrayEntriesTest, EachEntryIsOnExactlyWhenItActsOnTheShopShownAndActsOnItAlone)
{
    constexpr RunPhase idle = RunPhase::idle;
    constexpr RunPhase running = RunPhase::running;
    constexpr RunPhase paused = RunPhase::paused;
    enum class Entry
    {
        auto_send,
        pause,
        stop
    };
    const struct
    {
        const char* what;
        std::vector<RunPhase> before;
        int shown;
        const char* tool_tip_first_line;
        // What 自动发券, 暂停发券 and 停止发券 read, "" for one that is off.
        std::array<std::string, 3> entries;
        Entry used;
        std::vector<RunPhase> after;
    } cases[] = {
        {"shown running, others stopped",
         {running, idle, idle},
         0,
         "青禾助手：1 家发券中，2 家未在发券",
         {"", "暂停发券（店铺1）", "停止发券（店铺1）"},
         Entry::pause,
         {paused, idle, idle}},
        {"shown stopped, others running",
         {idle, running, running},
         0,
         "青禾助手：2 家发券中，1 家未在发券",
         {"自动发券（店铺1）", "", ""},
         Entry::auto_send,
         {running, running, running}},
        {"all paused",
         {paused, paused, paused},
         1,
         "青禾助手：3 家已暂停发券",
         {"", "恢复发券（店铺2）", "停止发券（店铺2）"},
         Entry::pause,
         {paused, running, paused}},
        {"shown paused, others running",
         {running, paused, running},
         1,
         "青禾助手：2 家发券中，1 家已暂停发券",
         {"", "恢复发券（店铺2）", "停止发券（店铺2）"},
         Entry::stop,
         {running, idle, running}},
        {"shown running, one paused, one stopped",
         {paused, idle, running},
         2,
         "青禾助手：1 家发券中，1 家已暂停发券，1 家未在发券",
         {"", "暂停发券（店铺3）", "停止发券（店铺3）"},
         Entry::stop,
         {paused, idle, idle}},
    };
    TrayIcon& tray = m_outside.tray();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(bring_to(c.before));
        m_outside.set_shown_shop(&shop(c.shown).run());
        EXPECT_EQ(tray.tool_tip().split(QLatin1Char('\n')).front().toStdString(),
                  c.tool_tip_first_line);
        EXPECT_EQ(tray_entries(tray), c.entries);
        QAction* const entries[] = {tray.auto_send_action(), tray.pause_action(),
                                    tray.stop_action()};
        entries[static_cast<int>(c.used)]->trigger();
        EXPECT_TRUE(phases_reach(c.after));
        // The entries follow the shop's new phase at once.
        const bool on_after = c.after[c.shown] != idle;
        EXPECT_EQ(tray.auto_send_action()->isEnabled(), !on_after);
        EXPECT_EQ(tray.stop_action()->isEnabled(), on_after);
    }
    // No shop shown: nothing to act on.
    m_outside.set_shown_shop(nullptr);
    for (QAction* action : {tray.auto_send_action(), tray.pause_action(), tray.stop_action()})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
}

} // namespace
