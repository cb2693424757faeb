#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_writer.h"
#include "history/storage/send_record.h"
#include "tests/history/foreign_connection.h"
#include "tests/history/full_disk.h"
#include "tests/history/history_recording_fixture.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST_F(HistoryRecordingTest, RowsHeldWhileTheDiskIsFullAreWrittenOnceItHasRoomAgain)
{
    std::optional<FullDisk> full;
    check_rows_wait_for_the_file([&] { full.emplace(); }, [&] { full->free(); },
                                 QStringLiteral("disk I/O error"));
}

// A recorder on a file of its own, outside the program, with the program's clock on the rows' day.
class HistoryLostRowsTest : public ::testing::Test
{
  protected:
    HistoryLostRowsTest()
    {
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 0, 0}; });
    }
    ~HistoryLostRowsTest() override { set_local_clock({}); }

    QString path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }
    QString log_added() const { return to_qstring(m_log.since(0)); }
    static SendRecord row(qint64 number)
    {
        return {QStringLiteral("2015-01-30 09:00:00"),
                QStringLiteral("shop1"),
                QStringLiteral("青禾小店"),
                QStringLiteral("1001"),
                QStringLiteral("满百减十"),
                QStringLiteral("uv%1").arg(number),
                QStringLiteral("杭州"),
                SendOutcome::succeeded,
                true,
                QStringLiteral("发放成功")};
    }
    QList<QVariantList> stored_visitors() const
    {
        return rows_of(path(), QStringLiteral("SELECT visitor_uv FROM records ORDER BY id"));
    }
    // Starts the program's history again, and what its start told the seller of lost rows.
    QString start_again() const
    {
        RunLog log_of_start;
        const HistoryRecorder recorder(path(), log_of_start);
        return to_qstring(log_of_start.since(0));
    }

    QTemporaryDir m_directory;
    // The run log of the program the recorders below belong to.
    RunLog m_log;
};

TEST_F(HistoryLostRowsTest, RowsBeyondTheHeldOnesAreLostAndTheNextStartSaysHowMany)
{
    const auto held = static_cast<qint64>(HistoryWriter::kHeldRows);
    {
        HistoryRecorder recorder(path(), m_log);
        FullDisk full;
        for (qint64 i = 0; i < held + 3; ++i)
            recorder.record(row(i));
        recorder.flush();
        QCoreApplication::processEvents();
        EXPECT_EQ(log_added().count(QStringLiteral("发券记录暂时无法写入（")), 1);

        full.free();
        recorder.flush();
        QCoreApplication::processEvents();
        // The held rows are in, in their order; the newest three did not fit.
        const QList<QVariantList> stored = stored_visitors();
        ASSERT_EQ(stored.size(), held);
        EXPECT_EQ(stored.front()[0].toString(), QStringLiteral("uv0"));
        EXPECT_EQ(stored.back()[0].toString(), QStringLiteral("uv%1").arg(held - 1));
        EXPECT_EQ(log_added().count(QStringLiteral("发券记录已恢复写入")), 1);
        EXPECT_EQ(log_added().count(QStringLiteral("超出上限的 3 条记录未能保留")), 1)
            << log_added().toStdString();
        // The day's budget counts every send, kept or not.
        EXPECT_EQ(recorder.successes_on(QDate(2015, 1, 30), QStringLiteral("shop1")), held + 3);
    }
    EXPECT_EQ(start_again().count(QStringLiteral("上次运行中有 3 条发券记录未能写入记录文件")), 1);
    EXPECT_FALSE(start_again().contains(QStringLiteral("上次运行中有"))) << "told once";
}

TEST_F(HistoryLostRowsTest, RowsStillHeldWhenTheProgramEndsAreCountedForTheNextStart)
{
    std::optional<FullDisk> full;
    {
        HistoryRecorder recorder(path(), m_log);
        recorder.record(row(0));
        recorder.flush();
        full.emplace();
        for (qint64 i = 1; i <= 5; ++i)
            recorder.record(row(i));
        // The recorder ends while the disk is full: its last try is refused.
    }
    full->free();

    EXPECT_EQ(stored_visitors(), (QList<QVariantList>{{QStringLiteral("uv0")}}));
    EXPECT_EQ(start_again().count(QStringLiteral("上次运行中有 5 条发券记录未能写入记录文件")), 1);
    EXPECT_FALSE(start_again().contains(QStringLiteral("上次运行中有"))) << "told once";
}

} // namespace
