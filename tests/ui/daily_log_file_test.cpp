/*
 * A clock under the test's control drives the daily log through day changes, and the files it
 * leaves are read back from a temporary directory. The date decides both which file an append goes
 * to and which old files are deleted, so the day must be set before the log is created or written
 * to. A separate test checks the line limit of the on-screen log.
 */
#include "engine/local_clock.h"
#include "ui/daily_log_file.h"
#include "ui/log_view_cap.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

class DailyLogFileTest : public ::testing::Test
{
  protected:
    DailyLogFileTest()
    {
        // The lambda reads m_now at each call, so set_day takes effect at once on a log that is
        // already open. It captures this, hence the reset in the destructor.
        set_local_clock([this] { return m_now; });
    }
    ~DailyLogFileTest() override { set_local_clock({}); }

    void set_day(const QDate& day) { m_now = {day.year(), day.month(), day.day(), 12, 0, 0, 0}; }

    // A missing file and an empty one both read as an empty string.
    QString read(const QDate& day) const
    {
        QFile file(m_directory.filePath(DailyLogFile::file_name_for(day)));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    void touch(const QDate& day) const
    {
        QFile file(m_directory.filePath(DailyLogFile::file_name_for(day)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QStringList files() const
    {
        return QDir(m_directory.path()).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_directory;
    LocalDateTime m_now{2024, 3, 1, 12, 0, 0, 0};
};

TEST_F(DailyLogFileTest, WritesEachEntryToTheFileOfItsDay)
{
    const QDate first(2024, 3, 1);
    set_day(first);
    DailyLogFile log(m_directory.path());
    // False leaves the line open, so the next entry continues it; true ends it with a newline.
    log.append(QStringLiteral(">>2024年3月1日12时：正在刷新旺旺列表..."), false);
    log.append(QStringLiteral("本次刷新已完成！"), true);
    log.append(QStringLiteral("登陆已失效"), true);
    set_day(first.addDays(1));
    log.append(QStringLiteral("次日"), true);
    EXPECT_EQ(read(first),
              QStringLiteral(">>2024年3月1日12时：正在刷新旺旺列表...本次刷新已完成！\n"
                             "登陆已失效\n"));
    EXPECT_EQ(read(first.addDays(1)), QStringLiteral("次日\n"));
    EXPECT_EQ(DailyLogFile::file_name_for(first), QStringLiteral("qinghe-2024-03-01.log"));
}

TEST_F(DailyLogFileTest, KeepsThirtyDaysAtTheStartAndWhenTheDayChanges)
{
    const QDate today(2024, 3, 31);
    // Today counts as one of the thirty days, so ages 0 to 29 stay and 30 is the first to go:
    // March 2 is kept, March 1 deleted.
    for (int age : {0, 1, 29, 30, 31, 400})
        touch(today.addDays(-age));
    QFile other(m_directory.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    set_day(today);
    DailyLogFile log(m_directory.path());
    EXPECT_EQ(files(), QStringList({QStringLiteral("notes.txt"),
                                    DailyLogFile::file_name_for(today.addDays(-29)),
                                    DailyLogFile::file_name_for(today.addDays(-1)),
                                    DailyLogFile::file_name_for(today)}));

    // On April 1 the March 2 file reaches age 30, and the first append of the new day removes it.
    set_day(today.addDays(1));
    log.append(QStringLiteral("x"), true);
    EXPECT_FALSE(files().contains(DailyLogFile::file_name_for(today.addDays(-29))));
    EXPECT_TRUE(files().contains(DailyLogFile::file_name_for(today.addDays(-1))));
    EXPECT_TRUE(files().contains(DailyLogFile::file_name_for(today.addDays(1))));
}

TEST(LogViewCap, HoldsTheLastLinesAndTheOpenOne)
{
    QPlainTextEdit box;
    // The limit counts finished lines: of twelve, 8 to 12 remain, and the unfinished "open" comes
    // on top of the five.
    cap_log_view(box, 5);
    QTextCursor cursor(box.document());
    for (int line = 1; line <= 12; ++line) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("line %1\n").arg(line));
    }
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("open"));
    EXPECT_EQ(box.toPlainText(), QStringLiteral("line 8\nline 9\nline 10\nline 11\nline 12\nopen"));
    EXPECT_EQ(kLogViewLines, 5000);
}

} // namespace
