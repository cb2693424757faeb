#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "history/storage/history_store.h"
#include "history/storage/history_writer.h"
#include "history/storage/send_record.h"
#include "tests/history/foreign_connection.h"
#include "tests/history/older_history_files.h"
#include "ui/run_log.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The process killed where it stands, as the system ends it: no handler, no flush.
[[noreturn]] void end_abruptly()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 9);
#else
    std::raise(SIGKILL);
#endif
    std::abort();
}

#ifdef _WIN32
const auto ended_abruptly = ::testing::ExitedWithCode(9);
#else
const auto ended_abruptly = ::testing::KilledBySignal(SIGKILL);
#endif

SendRecord row(const QString& time, const QString& uv, SendOutcome outcome, bool sent)
{
    return {time,
            QStringLiteral("shop1"),
            QStringLiteral("青禾小店"),
            QStringLiteral("1001"),
            QStringLiteral("满百减十"),
            uv,
            QStringLiteral("杭州"),
            outcome,
            sent,
            outcome == SendOutcome::succeeded ? QStringLiteral("发放成功") : QString()};
}

// Each test gets its own directory and so starts without a history file. Stores, readers and
// recorders are locals of the tests, which means they are gone before the directory and the log
// are destroyed.
class HistoryKeepingTest : public ::testing::Test
{
  protected:
    // The clock is set through a free function and not held by the fixture, so a time set in one
    // test would last into the next without this reset.
    ~HistoryKeepingTest() override { set_local_clock({}); }
    QString path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }
    // Makes the file as the program of schema `version` left it, with what `fill` writes in it.
    void write_older_file(int version, const std::vector<QString>& fill)
    {
        // The rows to fill in come after the statements of the old schema, because the tables have
        // to exist before anything is inserted.
        std::vector<QString> statements = older_history_file(version);
        statements.insert(statements.end(), fill.begin(), fill.end());
        run_on_file(path(), statements);
    }

    QTemporaryDir m_directory;
    // The run log of the program the recorders below belong to.
    RunLog m_log;
};

TEST_F(HistoryKeepingTest, ARowWhereNothingWasSentIsKeptOnceADayWithItsCount)
{
    {
        HistoryStore store(path(), QStringLiteral("test_store"));
        ASSERT_TRUE(store.append_batch({
            row("2015-01-30 09:00:00", "a", SendOutcome::already_sent, false),
            row("2015-01-30 09:00:00", "b", SendOutcome::not_eligible, false),
            row("2015-01-30 09:00:00", "c", SendOutcome::succeeded, true),
        }));
        ASSERT_TRUE(store.append_batch({
            // The same visitors later that day: the first two count again, the send is new.
            row("2015-01-30 09:30:00", "a", SendOutcome::already_sent, false),
            row("2015-01-30 09:30:00", "b", SendOutcome::not_eligible, false),
            row("2015-01-30 09:30:00", "c", SendOutcome::already_sent, false),
            // Another outcome, another coupon or another day is a record of its own.
            row("2015-01-30 10:00:00", "a", SendOutcome::off_rules, false),
            {"2015-01-30 10:00:00", "shop1", "青禾小店", "1002", "无门槛", "a", "杭州",
             SendOutcome::already_sent, false, ""},
            row("2015-01-31 00:00:01", "a", SendOutcome::already_sent, false),
            // A send that came back without success is always a record.
            row("2015-01-31 00:00:02", "d", SendOutcome::already_sent, true),
            row("2015-01-31 00:00:03", "d", SendOutcome::already_sent, true),
        }));
    }
    const QList<QVariantList> records =
        rows_of(path(), QStringLiteral("SELECT time, visitor_uv, coupon_id, outcome, count,"
                                       " last_seen FROM record_texts ORDER BY id"));
    const QList<QVariantList> expected = {
        {"2015-01-30 09:00:00", "a", "1001", outcome_caption(SendOutcome::already_sent), 2,
         "2015-01-30 09:30:00"},
        {"2015-01-30 09:00:00", "b", "1001", outcome_caption(SendOutcome::not_eligible), 2,
         "2015-01-30 09:30:00"},
        {"2015-01-30 09:00:00", "c", "1001", outcome_caption(SendOutcome::succeeded), 1,
         "2015-01-30 09:00:00"},
        {"2015-01-30 09:30:00", "c", "1001", outcome_caption(SendOutcome::already_sent), 1,
         "2015-01-30 09:30:00"},
        {"2015-01-30 10:00:00", "a", "1001", outcome_caption(SendOutcome::off_rules), 1,
         "2015-01-30 10:00:00"},
        {"2015-01-30 10:00:00", "a", "1002", outcome_caption(SendOutcome::already_sent), 1,
         "2015-01-30 10:00:00"},
        {"2015-01-31 00:00:01", "a", "1001", outcome_caption(SendOutcome::already_sent), 1,
         "2015-01-31 00:00:01"},
        {"2015-01-31 00:00:02", "d", "1001", outcome_caption(SendOutcome::already_sent), 1,
         "2015-01-31 00:00:02"},
        {"2015-01-31 00:00:03", "d", "1001", outcome_caption(SendOutcome::already_sent), 1,
         "2015-01-31 00:00:03"},
    };
    ASSERT_EQ(records.size(), expected.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        for (qsizetype j = 0; j < expected[i].size(); ++j)
            EXPECT_EQ(records[i][j].toString(), expected[i][j].toString()) << j;
    }

    // Each visitor counts once a day in the chart.
    const HistoryReader reader(path(), QStringLiteral("test_reader"));
    EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 31), 2),
              (QList<DailyCount>{{QDate(2015, 1, 30), 3, 1, 1}, {QDate(2015, 1, 31), 2, 2, 0}}));
}

TEST_F(HistoryKeepingTest, AFileOfTheFirstVersionIsBroughtUpToDateKeepingEveryRecord)
{
    // A file of the first version, with a visitor recorded twice the same day.
    write_older_file(
        1, {QStringLiteral(
               "INSERT INTO records (time, shop_account, coupon_id, coupon_text, visitor_uv, city,"
               " outcome, sent, reply) VALUES"
               " ('2015-01-29 09:00:00', 's', '1001', 'c', 'a', 'x', '已发券', 0, ''),"
               " ('2015-01-29 09:30:00', 's', '1001', 'c', 'a', 'x', '已发券', 0, ''),"
               " ('2015-01-29 09:30:00', 's', '1001', 'c', 'b', 'x', '发券成功', 1, 'ok')")});

    {
        HistoryStore store(path(), QStringLiteral("test_store"));
        ASSERT_EQ(store.opening(), HistoryStore::Opening::Opened) << store.error().toStdString();
        // The day's record of a visitor goes on counting in the old records.
        SendRecord again = row("2015-01-29 10:00:00", "a", SendOutcome::already_sent, false);
        again.shop_account = QStringLiteral("s");
        ASSERT_TRUE(store.append(again));
    }
    EXPECT_EQ(rows_of(path(), QStringLiteral("PRAGMA user_version"))[0][0].toInt(),
              kHistorySchemaVersion);
    EXPECT_EQ(rows_of(path(), QStringLiteral("PRAGMA auto_vacuum"))[0][0].toInt(), 2)
        << "incremental";
    const QList<QVariantList> records =
        rows_of(path(), QStringLiteral("SELECT visitor_uv, count, last_seen"
                                       " FROM record_texts ORDER BY id"));
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0][1].toInt(), 1);
    EXPECT_EQ(records[1][1].toInt(), 2);
    EXPECT_EQ(records[1][2].toString(), QStringLiteral("2015-01-29 10:00:00"));
    EXPECT_EQ(records[2][0].toString(), QStringLiteral("b"));
    const HistoryReader reader(path(), QStringLiteral("test_reader"));
    EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 29), 1),
              (QList<DailyCount>{{QDate(2015, 1, 29), 2, 1, 1}}));
    // One account: the records of a program that held one shop, now the first shop's.
    EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 29), 1, QStringLiteral("shop1")),
              (QList<DailyCount>{{QDate(2015, 1, 29), 2, 1, 1}}));
}

SendRecord shop_row(const char* shop, const QString& time, const QString& uv, SendOutcome outcome,
                    bool sent)
{
    // Kept by its account, as the records of a file with several accounts are after its update.
    SendRecord record = row(time, uv, outcome, sent);
    record.shop = QString::fromUtf8(shop);
    record.shop_account = record.shop;
    return record;
}

TEST_F(HistoryKeepingTest, AFileOfTheSecondVersionGetsEachShopsFiguresFromItsRecords)
{
    // Two shops' records in a file of the second version, the chart's figures of both together.
    write_older_file(
        2, {QStringLiteral("INSERT INTO texts (id, text) VALUES (1, '青禾小店'), (2, '青禾二店'),"
                           " (3, '1001'), (4, '满百减十'), (5, '杭州'), (6, '已发券'),"
                           " (7, '发券成功'), (8, ''), (9, '发放成功')"),
            QStringLiteral(
                "INSERT INTO records (time, shop_account, coupon_id, coupon_text, visitor_uv,"
                " city, outcome, sent, reply) VALUES"
                " (strftime('%s', '2015-01-28 09:00:00'), 2, 3, 4, 'c', 5, 7, 1, 9),"
                " (strftime('%s', '2015-01-29 09:00:00'), 1, 3, 4, 'a', 5, 6, 0, 8),"
                " (strftime('%s', '2015-01-29 09:10:00'), 1, 3, 4, 'b', 5, 7, 1, 9),"
                " (strftime('%s', '2015-01-29 09:20:00'), 2, 3, 4, 'a', 5, 7, 1, 9)")});

    {
        HistoryStore store(path(), QStringLiteral("test_store"));
        ASSERT_EQ(store.opening(), HistoryStore::Opening::Opened) << store.error().toStdString();
        // Later that day: a visitor new to the second shop, and one the first shop has seen.
        ASSERT_TRUE(store.append_batch(
            {shop_row("青禾二店", "2015-01-29 10:00:00", "b", SendOutcome::succeeded, true),
             shop_row("青禾小店", "2015-01-29 10:00:00", "a", SendOutcome::succeeded, true)}));
    }
    EXPECT_EQ(rows_of(path(), QStringLiteral("PRAGMA user_version"))[0][0].toInt(),
              kHistorySchemaVersion);
    const HistoryReader reader(path(), QStringLiteral("test_reader"));
    const struct
    {
        std::optional<QString> shop;
        QList<DailyCount> counts;
    } cases[] = {
        {std::nullopt, {{QDate(2015, 1, 28), 1, 1, 1}, {QDate(2015, 1, 29), 2, 4, 4}}},
        {QStringLiteral("青禾小店"),
         {{QDate(2015, 1, 28), 0, 0, 0}, {QDate(2015, 1, 29), 2, 2, 2}}},
        {QStringLiteral("青禾二店"),
         {{QDate(2015, 1, 28), 1, 1, 1}, {QDate(2015, 1, 29), 2, 2, 2}}},
        {QStringLiteral("没有记录的店"),
         {{QDate(2015, 1, 28), 0, 0, 0}, {QDate(2015, 1, 29), 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shop.value_or(QStringLiteral("every shop")).toStdString());
        EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 29), 2, c.shop), c.counts);
    }
    EXPECT_EQ(reader.shops(),
              (QStringList{QStringLiteral("青禾二店"), QStringLiteral("青禾小店")}));
}

TEST_F(HistoryKeepingTest, AVisitorSentNothingInTwoShopsTheSameDayHasARecordInEach)
{
    {
        HistoryStore store(path(), QStringLiteral("test_store"));
        // The third row belongs to the first shop again, with a record of the other shop in
        // between. It still has to find the first record and raise it to 2, so comparing with the
        // latest record alone would not do.
        for (const char* shop : {"青禾小店", "青禾二店", "青禾小店"})
            ASSERT_TRUE(store.append(
                shop_row(shop, "2015-01-30 09:00:00", "a", SendOutcome::already_sent, false)));
    }
    EXPECT_EQ(
        rows_of(path(), QStringLiteral("SELECT shop_account, count FROM record_texts"
                                       " ORDER BY id")),
        (QList<QVariantList>{{QStringLiteral("青禾小店"), 2}, {QStringLiteral("青禾二店"), 1}}));
}

TEST_F(HistoryKeepingTest, TheBudgetCountsRowsHandedOverBeforeTheyAreWritten)
{
    set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 0, 0}; });
    {
        HistoryStore store(path(), QStringLiteral("test_store"));
        ASSERT_TRUE(
            store.append(row("2015-01-30 08:00:00", "earlier", SendOutcome::succeeded, true)));
    }
    HistoryRecorder recorder(path(), m_log);
    EXPECT_EQ(recorder.successes_on(QDate(2015, 1, 30), QStringLiteral("shop1")), 1);
    for (const char* uv : {"a", "b", "c"})
        recorder.record(
            row("2015-01-30 09:00:00", QString::fromLatin1(uv), SendOutcome::succeeded, true));
    recorder.record(row("2015-01-30 09:00:00", "d", SendOutcome::failed, true));
    // At once, while the rows wait for their batch, and after it: never counted twice.
    EXPECT_EQ(recorder.successes_on(QDate(2015, 1, 30), QStringLiteral("shop1")), 4);
    recorder.flush();
    EXPECT_EQ(recorder.successes_on(QDate(2015, 1, 30), QStringLiteral("shop1")), 4);
    EXPECT_EQ(recorder.successes_on(QDate(2015, 1, 29), QStringLiteral("shop1")), 0);

    const HistoryRecorder after_a_restart(path(), m_log);
    EXPECT_EQ(const_cast<HistoryRecorder&>(after_a_restart)
                  .successes_on(QDate(2015, 1, 30), QStringLiteral("shop1")),
              4);
}

TEST_F(HistoryKeepingTest, RecordsOlderThanTheDaysKeptGoAndTheFileShrinks)
{
    {
        HistoryStore store(path(), QStringLiteral("test_store"));
        std::vector<SendRecord> old_rows;
        // So many rows make the file large enough for the space given back to show clearly in its
        // size.
        for (int i = 0; i < 20000; ++i)
            old_rows.push_back(row("2014-06-01 10:00:00", QStringLiteral("old%1").arg(i),
                                   SendOutcome::succeeded, true));
        ASSERT_TRUE(store.append_batch(old_rows));
        // The two rows on either side of the limit are one second apart. The newer one is written
        // first and so has the lower id, which means a cut made by id instead of by time would
        // keep the wrong one.
        ASSERT_TRUE(
            store.append(row("2015-01-01 00:00:00", "first kept", SendOutcome::succeeded, true)));
        ASSERT_TRUE(
            store.append(row("2014-12-31 23:59:59", "last gone", SendOutcome::succeeded, true)));
    }
    // The checkpoint moves what is still in the write-ahead log into the main file and empties the
    // log. Without it the size taken next could miss pages, as it is that of the main file only.
    run_on_file(path(), {"PRAGMA wal_checkpoint(TRUNCATE)"});
    const qint64 size_before = QFileInfo(path()).size();

    // Thirty days up to 30 January are kept: from 1 January on.
    set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 0, 0}; });
    // Today is one of the thirty days, so the first day kept is 29 days earlier: 30 January minus
    // 29 is 1 January.
    HistoryRecorder recorder(path(), m_log);
    recorder.set_history_days(30);
    // The flush makes the test wait until the old records are gone; the file is read straight
    // after it.
    recorder.flush();

    const QList<QVariantList> left =
        rows_of(path(), QStringLiteral("SELECT visitor_uv FROM records"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0][0].toString(), QStringLiteral("first kept"));
    // The chart's figures have to go together with their records. Days are stored as
    // year-month-day text, for which comparing the text is the same as comparing the dates.
    EXPECT_TRUE(rows_of(path(), QStringLiteral("SELECT day FROM daily_counts WHERE day < "
                                               "'2015-01-01'"))
                    .isEmpty());
    // Deleting rows in SQLite only marks pages as free inside the file. The size falls only if
    // those pages are also given back to the disk.
    EXPECT_LT(QFileInfo(path()).size(), size_before / 2);
    EXPECT_EQ(recorder.history_days(), 30);
    // The new recorder is not told a number of days, so the 30 has to come from where the first
    // one stored it.
    EXPECT_EQ(HistoryRecorder(path(), m_log).history_days(), 30) << "the setting is kept";
}

TEST_F(HistoryKeepingTest, AWriterKilledBetweenBatchesLeavesEveryCommittedBatch)
{
    EXPECT_EXIT(
        {
            HistoryWriter writer(path(), {[](const QString&) {}, [](qint64) {}, [] {}});
            for (int i = 0; i < 3; ++i)
                writer.hand_over(row("2015-01-30 09:00:00", QStringLiteral("kept%1").arg(i),
                                     SendOutcome::succeeded, true));
            writer.flush();
            for (int i = 0; i < 2; ++i)
                writer.hand_over(row("2015-01-30 09:00:01", QStringLiteral("cut%1").arg(i),
                                     SendOutcome::succeeded, true));
            end_abruptly();
        },
        ended_abruptly, "");

    EXPECT_EQ(rows_of(path(), QStringLiteral("PRAGMA integrity_check"))[0][0].toString(),
              QStringLiteral("ok"));
    // The batch that was committed is there whole; the one being gathered is there whole or not
    // at all.
    const QList<QVariantList> uvs =
        rows_of(path(), QStringLiteral("SELECT visitor_uv FROM records ORDER BY id"));
    ASSERT_TRUE(uvs.size() == 3 || uvs.size() == 5) << uvs.size();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(uvs[i][0].toString(), QStringLiteral("kept%1").arg(i));
}

} // namespace
