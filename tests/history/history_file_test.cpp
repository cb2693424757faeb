#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "history/storage/history_store.h"
#include "history/storage/send_record.h"
#include "tests/history/foreign_connection.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

SendRecord record(const QString& time, const QString& uv, SendOutcome outcome)
{
    return {time,
            QStringLiteral("shop1"),
            QStringLiteral("青禾小店"),
            QStringLiteral("1001"),
            QStringLiteral("满百减十 满100减10"),
            uv,
            QStringLiteral("杭州"),
            outcome,
            outcome != SendOutcome::not_eligible,
            outcome == SendOutcome::succeeded ? QStringLiteral("发放成功") : QString()};
}

std::vector<SendRecord> read_all(const QString& path)
{
    std::vector<SendRecord> found;
    const HistoryReader reader(path, QStringLiteral("test_reader"));
    QSqlQuery query = reader.records({QDate(2000, 1, 1), QDate(2100, 1, 1), {}}, true);
    while (query.next()) {
        SendRecord r;
        QString* fields[] = {&r.time,        &r.shop_account, &r.coupon_id,
                             &r.coupon_text, &r.visitor_uv,   &r.city};
        for (int i = 0; i < 6; ++i)
            *fields[i] = query.value(i).toString();
        const QString outcome_text = query.value(6).toString();
        const std::optional<SendOutcome> outcome = outcome_from_caption(outcome_text);
        EXPECT_TRUE(outcome) << outcome_text.toStdString();
        r.outcome = outcome.value_or(SendOutcome::not_eligible);
        r.reply = query.value(7).toString();
        r.sent = r.outcome != SendOutcome::not_eligible;
        r.shop = query.value(kRecordShopColumn).toString();
        found.push_back(r);
    }
    return found;
}

// The program's clock stands on the records' day, so that none of them is old enough to be removed.
class HistoryFileTest : public ::testing::Test
{
  protected:
    HistoryFileTest()
    {
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 0, 0}; });
    }
    // The clock is shared by the whole program, so it is put back for the tests that follow.
    ~HistoryFileTest() override { set_local_clock({}); }

    // The data directory does not exist at first. The store has to make it, and tests that place a
    // file there themselves call mkpath before.
    QString path() const { return m_directory.filePath(QStringLiteral("data/history.sqlite")); }
    QString log_added() const { return to_qstring(m_log.since(0)); }

    QTemporaryDir m_directory;
    // The run log of the program the recorders below belong to.
    RunLog m_log;
};

TEST_F(HistoryFileTest, RecordsSurviveClosingAndReopeningNewestFirst)
{
    const std::vector<SendRecord> written = {
        record("2015-01-29 23:59:59", "uv1", SendOutcome::succeeded),
        record("2015-01-30 08:00:00", "uv2", SendOutcome::not_eligible),
        record("2015-01-30 08:00:00", "uv3", SendOutcome::already_sent)};
    {
        HistoryStore store(path(), QStringLiteral("test_writer"));
        ASSERT_EQ(store.opening(), HistoryStore::Opening::Opened);
        for (const SendRecord& r : written)
            ASSERT_TRUE(store.append(r)) << store.error().toStdString();
    }
    HistoryStore reopened(path(), QStringLiteral("test_writer"));
    EXPECT_EQ(reopened.opening(), HistoryStore::Opening::Opened);
    // Newest first; of two rows of the same second, the later written first.
    EXPECT_EQ(read_all(path()), (std::vector<SendRecord>{written[2], written[1], written[0]}));

    // Asks on the store's own connection, which is open as long as reopened lives.
    QSqlQuery pragma(QSqlDatabase::database(QStringLiteral("test_writer")));
    ASSERT_TRUE(pragma.exec(QStringLiteral("PRAGMA journal_mode")) && pragma.next());
    EXPECT_EQ(pragma.value(0).toString(), QStringLiteral("wal"));
    ASSERT_TRUE(pragma.exec(QStringLiteral("PRAGMA user_version")) && pragma.next());
    EXPECT_EQ(pragma.value(0).toInt(), kHistorySchemaVersion);
}

TEST_F(HistoryFileTest, DailyCountsOfASmallHistory)
{
    {
        HistoryStore store(path(), QStringLiteral("test_writer"));
        // The 27th has three rows: all three count, two were sent (not_eligible was not) and one
        // succeeded, hence 3, 2, 1. An already_sent row counts as sent but not as a success, hence
        // 1, 1, 0 on the 29th.
        for (const SendRecord& r : {record("2015-01-27 10:00:00", "a", SendOutcome::succeeded),
                                    record("2015-01-27 11:00:00", "b", SendOutcome::not_eligible),
                                    record("2015-01-27 12:00:00", "c", SendOutcome::failed),
                                    record("2015-01-29 00:00:00", "d", SendOutcome::already_sent),
                                    record("2015-01-30 23:59:59", "e", SendOutcome::succeeded),
                                    // Outside the five days asked for.
                                    record("2015-01-25 09:00:00", "f", SendOutcome::succeeded),
                                    record("2015-01-31 00:00:00", "g", SendOutcome::succeeded)})
            ASSERT_TRUE(store.append(r));
    }
    const HistoryReader reader(path(), QStringLiteral("test_reader"));
    // Five days ending on the 30th start on the 26th. Days without rows are listed with zeros, and
    // the last second of the 30th still belongs to it while midnight of the 31st does not.
    EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 30), 5),
              (QList<DailyCount>{{QDate(2015, 1, 26), 0, 0, 0},
                                 {QDate(2015, 1, 27), 3, 2, 1},
                                 {QDate(2015, 1, 28), 0, 0, 0},
                                 {QDate(2015, 1, 29), 1, 1, 0},
                                 {QDate(2015, 1, 30), 1, 1, 1}}));
}

TEST_F(HistoryFileTest, AFileOfANewerProgramIsLeftUntouchedAndNothingIsRecorded)
{
    // SQLite creates a missing file but not a missing directory.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    // A version one above the program's own is the smallest that counts as newer.
    run_on_file(path(), {QStringLiteral("CREATE TABLE future (x)"),
                         QStringLiteral("INSERT INTO future VALUES (42)"),
                         QStringLiteral("PRAGMA user_version=%1").arg(kHistorySchemaVersion + 1)});
    const QByteArray before = file_bytes(path());

    HistoryRecorder recorder(path(), m_log);
    recorder.record(record("2015-01-30 09:00:00", "uv1", SendOutcome::succeeded));

    EXPECT_FALSE(recorder.available());
    EXPECT_TRUE(recorder.unavailable_text().contains(QStringLiteral("更新版本")));
    EXPECT_EQ(file_bytes(path()), before);
    // The listing also rules out side files, such as SQLite's journal or a copy moved aside, that
    // a mere attempt to open the file could leave.
    EXPECT_EQ(QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files),
              QStringList{QStringLiteral("history.sqlite")});
    // Opening and recording both meet the unusable file, yet the log tells of it once.
    EXPECT_EQ(log_added().count(QStringLiteral("更新版本")), 1);
}

TEST_F(HistoryFileTest, AnUnusableFileIsMovedAsideAndANewOneStarted)
{
    // A case with statements is built as a real database, and one without them is written as raw
    // bytes. The foreign database has a records table too, so a matching table name must not be
    // enough to accept a file.
    const struct
    {
        const char* what;
        std::vector<QString> statements;
        QByteArray bytes;
    } cases[] = {
        {"not a database",
         {},
         QByteArray("青禾 history? no: just text, 4096 bytes of it").repeated(100)},
        {"a database of another program",
         {QStringLiteral("CREATE TABLE records (other TEXT)"),
          QStringLiteral("INSERT INTO records VALUES ('keep me')")},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same path, so the new history and the moved file of the case before
        // have to go first.
        QDir(QFileInfo(path()).absolutePath()).removeRecursively();
        QDir().mkpath(QFileInfo(path()).absolutePath());
        if (c.statements.empty())
            write_file(path(), c.bytes);
        else
            run_on_file(path(), c.statements);
        const QByteArray before = file_bytes(path());
        // The run log is shared by the cases; counting from here leaves out the messages of the
        // earlier one.
        const std::size_t log_start = m_log.end();

        {
            // The recorder lives only in this block, so it has finished with the file before the
            // checks look at it.
            HistoryRecorder recorder(path(), m_log);
            EXPECT_TRUE(recorder.available());
            recorder.record(record("2015-01-30 09:00:00", "uv1", SendOutcome::succeeded));
        }
        const QStringList aside =
            QDir(QFileInfo(path()).absolutePath())
                .entryList({QStringLiteral("history.sqlite.unusable-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        // The moved file must keep its exact bytes, since it may be the only copy of someone
        // else's data.
        EXPECT_EQ(file_bytes(QFileInfo(path()).absolutePath() + '/' + aside[0]), before);
        EXPECT_EQ(read_all(path()).size(), 1u);
        const QString logged = to_qstring(m_log.since(log_start));
        EXPECT_EQ(logged.count(QStringLiteral("发券记录文件无法使用")), 1);
        EXPECT_TRUE(logged.contains(aside[0]));
    }
}

} // namespace
