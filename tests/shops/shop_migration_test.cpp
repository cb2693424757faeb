/*
 * Starts a shop roster over settings, history and browser paths in the layout of a single-shop
 * program, and checks that this shop becomes the first in the list while a later one stays
 * separate. The fixture's constructor writes the old data before any roster exists, so the first
 * start has something to take over. A restart is played by building a new roster over the same
 * window, history and settings file, so what it shows after a restart must have been kept outside
 * the old roster.
 */
#include "app/kept_settings.h"
#include "app/program_ending.h"
#include "app/shop_roster.h"
#include "engine/local_clock.h"
#include "engine/qt_window_events.h"
#include "history/history_recorder.h"
#include "history/storage/history_store.h"
#include "rules/day_tally.h"
#include "rules/rule_fields.h"
#include "rules/rule_settings.h"
#include "session/login_session.h"
#include "shop/local_literal.h"
#include "tests/qt_support/qt_test_environment.h"
#include "tests/support/marketplace_session.h"
#include "ui/main_window.h"
#include "ui/run_log.h"
#include "ui/run_resumption_settings.h"
#include "ui/settings_store.h"
#include "ui/shop_list_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What a program that held a single shop left behind: its settings at the top level of the file,
// its history with records of its account, its login in the browser profile.
const QByteArray kOneShopSettings = "[General]\n"
                                    "fqpl=15\n"
                                    "resume_run=1\n"
                                    "run_was_on=1\n"
                                    "[rules]\n"
                                    "daily_limit=3\n"
                                    "only_cities=杭州\n";

// Each test gets its own fixture, and so begins again from the one-shop data. The roster takes
// references to the window, history, tally, log and ending, which must all outlive it.
class ShopMigrationTest : public ::testing::Test
{
  protected:
    ShopMigrationTest()
    {
        // The temporary QSettings serves only to work out the path of the user's ini file; the
        // bytes are written raw, so the keys stand exactly as in the literal above.
        QFile file(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qinghe"),
                             QStringLiteral("qinghe"))
                       .fileName());
        // QFile does not create missing folders, so opening the file would fail without this.
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) &&
                    file.write(kOneShopSettings) == kOneShopSettings.size());
        // Closing flushes the buffered bytes, so that whoever reads the settings next finds the
        // whole file.
        file.close();
        // The fixed day matches the date of the records below, so they count as today's whenever
        // the test runs.
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7, 0}; });
        {
            // The block ends this store before the recorder opens the same database file.
            HistoryStore store(history_path(), QStringLiteral("earlier_run"));
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(store.append({"2015-01-30 08:00:00", "shop1", "青禾小店:小青", "1001",
                                          "满百减十", "uv" + QString::number(i), "杭州",
                                          SendOutcome::succeeded, true, "发放成功"}));
        }
        m_history = std::make_unique<HistoryRecorder>(history_path(), m_log);
        m_ending =
            std::make_unique<ProgramEnding>(*m_history, std::chrono::milliseconds(2000), m_log);
    }
    ~ShopMigrationTest() override
    {
        // Users go before what they refer to: the roster first, then the ending, which refers to
        // the history. The clock is restored last, so all of them still see the fixed time while
        // they are destroyed.
        m_roster.reset();
        m_ending.reset();
        m_window.reset();
        m_history.reset();
        set_local_clock({});
    }

    // Plays a program start. A reference from an earlier call, or to one of its shops, dangles
    // after the next call.
    ShopRoster& start_program()
    {
        // Without this reset the new roster would be built while the old one still existed, since
        // assignment destroys the old object last.
        m_roster.reset();
        m_roster = std::make_unique<ShopRoster>(*m_window, m_marketplace.settings(), m_events,
                                                *m_history, m_tally, m_log, *m_ending);
        return *m_roster;
    }
    QString history_path() const { return m_directory.filePath(QStringLiteral("h.sqlite")); }

    // Declared first, so it is in place before the constructor body asks for the settings path,
    // and is destroyed last.
    ScopedSettingsDirectory m_settings;
    QTemporaryDir m_directory;
    QtWindowEvents m_events;
    MarketplaceSession m_marketplace;
    RunLog m_log;
    std::unique_ptr<HistoryRecorder> m_history;
    DayTally m_tally{m_directory.filePath(QStringLiteral("day-sends"))};
    std::unique_ptr<MainWindow> m_window = std::make_unique<MainWindow>();
    std::unique_ptr<ProgramEnding> m_ending;
    std::unique_ptr<ShopRoster> m_roster;
};

TEST_F(ShopMigrationTest, TheOneShopBecomesTheFirstShopWithEverythingItHad)
{
    ShopRoster& shops = start_program();
    ASSERT_EQ(shops.count(), 1);
    HeldShop& shop = shops.shop(0);
    EXPECT_EQ(shop.entry().name, QStringLiteral("店铺1"));
    // Its settings, as they were.
    const ShopScope scope = shop.run().scope();
    EXPECT_EQ(shop.run().frequency_text(), QStringLiteral("15"));
    EXPECT_EQ(read_rule_texts(scope).daily_limit, QStringLiteral("3"));
    EXPECT_EQ(read_rule_texts(scope).only_cities, QStringLiteral("杭州"));
    EXPECT_TRUE(run_should_resume(scope));
    // Its login: the browser keeps the profile where the program kept its one profile.
    EXPECT_EQ(browser_storage_directory(shop.entry().group),
              QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                  QStringLiteral("/browser"));
    // Its records: logged in as before, its sends of the day count against its budget.
    shop.session().account = local_literal("青禾小店:小青");
    // With the account the two stored records carry, both successes at 08:00 on the fixed day are
    // counted, giving 2 although this test sends nothing.
    shop.session().logged_in = 1;
    EXPECT_EQ(shop.run().successes_today(), 2);
}

TEST_F(ShopMigrationTest, AShopAddedLaterKeepsItsValuesApartAndTheListIsKept)
{
    start_program().add();
    ShopRoster& shops = *m_roster;
    ASSERT_EQ(shops.count(), 2);
    // A copy, still usable once the roster and the shop it came from are gone.
    const ShopScope second = shops.shop(1).run().scope();
    EXPECT_EQ(shops.shop(1).entry().name, QStringLiteral("店铺2"));
    EXPECT_FALSE(second.group.isEmpty());
    EXPECT_EQ(shops.shop(1).run().frequency_text(), QStringLiteral("30")) << "a new shop's own";
    EXPECT_TRUE(read_rule_texts(second).daily_limit.isEmpty());
    EXPECT_FALSE(run_should_resume(second));
    EXPECT_NE(browser_storage_directory(second.group),
              browser_storage_directory(shops.shop(0).entry().group));
    shops.rename(1, QStringLiteral("旗舰店"));
    shops.shop(1).run().frequency_finished(QStringLiteral("45"));

    // The next start holds both shops as they were left; the first keeps its own values.
    ShopRoster& again = start_program();
    ASSERT_EQ(again.count(), 2);
    // The first shop's group stays empty, which keeps its values at the top level of the file,
    // where the single shop had them.
    EXPECT_EQ(again.shop(0).entry(), (ShopEntry{QString(), QStringLiteral("店铺1")}));
    EXPECT_EQ(again.shop(1).entry().name, QStringLiteral("旗舰店"));
    EXPECT_EQ(again.shop(0).run().frequency_text(), QStringLiteral("15"));
    EXPECT_EQ(again.shop(1).run().frequency_text(), QStringLiteral("45"));

    // A removed shop goes with its values; the first shop's stay.
    again.remove(1);
    EXPECT_EQ(read_shop_entries().size(), 1u);
    // The values may go only after remove() has returned, so the wait lets events run until the
    // key reads empty.
    EXPECT_TRUE(QTest::qWaitFor(
        [&second] { return read_setting_text(second.key(QStringLiteral("fqpl"))).isEmpty(); }));
    EXPECT_EQ(read_frequency_setting(ShopScope{}), QStringLiteral("15"));
    // Nothing of it is left that a later start would take for a shop the list lost.
    EXPECT_EQ(look_after_settings(), QStringList());
    EXPECT_EQ(start_program().count(), 1);
}

} // namespace
