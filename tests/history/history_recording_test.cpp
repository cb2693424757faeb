/*
 * Each test runs one cycle or three of the whole program and then judges what reached the history
 * file. The fixture's run methods already check what the window showed and what was sent, so the
 * tests add only what concerns the history. They look at the file as text rows from the fixture,
 * as daily counts through a HistoryReader of their own on the same path, or as raw bytes.
 */
#include "app/program_wiring.h"
#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "sending/run_state.h"
#include "shop/local_literal.h"
#include "tests/history/foreign_connection.h"
#include "tests/history/history_recording_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST_F(HistoryRecordingTest, ACycleLeavesOneRecordPerVisitorRowWithWhatTheRowShows)
{
    run_cycle_and_check_its_results();

    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    // Row 1 is the second coupon, the one the cycle selects. Column 5 gives the record's coupon
    // field, and columns 1 and 2 with a space between them give the coupon text.
    const QString coupon =
        row_text(coupons, 1, 5) + '|' + row_text(coupons, 1, 1) + ' ' + row_text(coupons, 1, 2);
    auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
    QStringList expected;
    for (int row = 0; row < 9; ++row) {
        const QString outcome = row_text(visitors, row, 2);
        // The expected record is built from what the visitor's row shows. Only 发券成功 brings a
        // reply, so for any other outcome the reply field is empty and two bars stand side by
        // side. A record seen once ends in count 1 and a last seen equal to its time.
        expected << QStringLiteral("2015-01-30 09:05:07|青禾小店|") + coupon + '|' +
                        row_text(visitors, row, 1) + '|' + row_text(visitors, row, 3) + '|' +
                        outcome + '|' +
                        (outcome == QStringLiteral("发券成功") ? QStringLiteral("发放成功")
                                                               : QString()) +
                        QStringLiteral("|1|2015-01-30 09:05:07");
    }
    EXPECT_EQ(records(), expected);

    // Sent are the four eligible visitors, all of them successes.
    const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
    EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 30), 1),
              (QList<DailyCount>{{QDate(2015, 1, 30), 9, 4, 4}}));
}

TEST_F(HistoryRecordingTest, CyclesAMinuteApartAddRecordsOnlyForWhatIsNew)
{
    run_three_cycles();

    EXPECT_EQ(stored_rows(), rows_of_three_cycles());
    const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
    // Two more cycles leave the day as one cycle left it: 9 visitors, 4 sends, 4 successes. A
    // visitor counts once a day however often the row comes back.
    EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 30), 1),
              (QList<DailyCount>{{QDate(2015, 1, 30), 9, 4, 4}}));
}

TEST_F(HistoryRecordingTest, NoCookieReachesTheHistoryFile)
{
    run_cycle_and_check_its_results();
    close_window();
    m_recorder.reset();
    QFile file(history_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::string& cookie = session().cookie();
    // The token is the first 16 characters after the first '=': "name=0123456789abcdefgh" gives
    // "0123456789abcdef". A part is enough, since a cookie stored whole would contain it too.
    const std::string token = cookie.substr(cookie.find('=') + 1, 16);
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(token)));
}

TEST_F(HistoryRecordingTest, RowsTheFileRefusesWaitAndAreWrittenOnceItTakesThemAgain)
{
    // The history file itself refuses every write for a while. Permission bits do not bind root
    // (as CI runs), so the file's own triggers refuse them.
    const std::vector<QString> refuse = {
        QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON records"
                       " BEGIN SELECT RAISE(ABORT, 'file refused'); END"),
        QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON records"
                       " BEGIN SELECT RAISE(ABORT, 'file refused'); END")};
    // RAISE(ABORT) undoes the refused statement, so dropping both triggers by name is enough to
    // make the table writable again.
    const std::vector<QString> allow = {QStringLiteral("DROP TRIGGER refuse_insert"),
                                        QStringLiteral("DROP TRIGGER refuse_update")};
    check_rows_wait_for_the_file([&] { run_on_file(history_path(), refuse); },
                                 [&] { run_on_file(history_path(), allow); },
                                 QStringLiteral("file refused"));
}

} // namespace
