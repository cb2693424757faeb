// The program's own record of the day's sends: its file kept over restarts per shop and day, and
// the daily budget that counts the larger of it and the history.

#include "engine/local_clock.h"
#include "engine/task.h"
#include "history/storage/send_history.h"
#include "rules/daily_budget.h"
#include "rules/day_tally.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The same day as the fixture's clock gives; the two must stay in step.
const QDate kToday(2015, 1, 30);

// Runs `task` to its end while the window thread handles events, as the window's loop would.
void run_to_end(const Task<>& task)
{
    task.start();
    // Thirty seconds at most, so a task that never ends fails the test instead of hanging it.
    const QDeadlineTimer patience(30000);
    while (!task.done() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(task.done());
}

// Wraps the task in a coroutine that stores its result in a local, which outlives the run because
// run_to_end returns first. A task that does not end in time gives T{}, so false for a
// reservation, besides the failure already noted.
template <typename T> T finish(Task<T> task)
{
    std::optional<T> result;
    auto keep = [](Task<T> awaited, std::optional<T>& into) -> Task<> { into = co_await awaited; };
    run_to_end(keep(std::move(task), result));
    return result.value_or(T{});
}

void finish(Task<> task)
{
    run_to_end(task);
}

// Gives each test an empty temporary directory and a clock fixed on kToday. No record file exists
// until a tally or write_text makes one, and a test stands in for a restart by making a second
// DayTally on the same path.
class DayTallyTest : public ::testing::Test
{
  protected:
    DayTallyTest()
    {
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7}; });
    }
    // The clock is not part of the fixture, so it is cleared here lest it stay fixed for later
    // tests in the process.
    ~DayTallyTest() override { set_local_clock({}); }

    QString path() const { return m_directory.filePath(QStringLiteral("day-sends")); }
    // A path where no file can be made, whoever runs the test: its folder is a file.
    QString unwritable_path() const
    {
        QFile blocker(m_directory.filePath(QStringLiteral("a-file")));
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
        return blocker.fileName() + QStringLiteral("/day-sends");
    }
    QByteArray file_text() const
    {
        // A missing file reads as empty text.
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole file. A failed assertion leaves only this helper, not the test that
    // called it.
    void write_text(const QByteArray& text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_directory;
};

TEST_F(DayTallyTest, EachShopsSendsOfADayAreKeptApartOverARestart)
{
    // Keys as the settings give them, and some that text from a hand-edited file might hold.
    const struct
    {
        // A space and a newline separate the fields and lines of the record, so a key holding them
        // must not break the file, nor be confused with the key "*".
        const char* key;
        int reserved;
        int released;
    } shops[] = {
        {"shop1", 3, 1}, {"shop2", 2, 0}, {"shop3", 1, 1}, {"店铺 4\n*", 2, 1}, {"*", 1, 0},
    };
    {
        // The block ends this tally before the next one reads the file. Each shop should be left
        // with its reservations less its releases: 3 - 1 = 2 for shop1 and 1 - 1 = 0 for shop3.
        DayTally tally(path());
        for (const auto& shop : shops) {
            for (int i = 0; i < shop.reserved; ++i)
                EXPECT_TRUE(finish(tally.reserve(kToday, QString::fromUtf8(shop.key))));
            for (int i = 0; i < shop.released; ++i)
                EXPECT_TRUE(finish(tally.release(kToday, QString::fromUtf8(shop.key))));
        }
        // A send of the day before must not raise shop1's count for today, which stays 2.
        EXPECT_TRUE(finish(tally.reserve(kToday.addDays(-1), QStringLiteral("shop1"))));
    }
    const DayTally restarted(path());
    for (const auto& shop : shops) {
        SCOPED_TRACE(shop.key);
        const DayTally::Count count = restarted.count(kToday, QString::fromUtf8(shop.key));
        EXPECT_EQ(count.sent, shop.reserved - shop.released);
        EXPECT_TRUE(count.whole);
    }
    EXPECT_EQ(restarted.count(kToday, QStringLiteral("shop9")).sent, 0);
    EXPECT_EQ(restarted.count(kToday.addDays(-1), QStringLiteral("shop1")).sent, 1);
    EXPECT_EQ(restarted.count(kToday.addDays(-1), QStringLiteral("shop2")).sent, 0);
    // Readable and writable by its owner, by no one else: 0600.
    const QFileDevice::Permissions owner_group_other =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask drops the flags Qt reports for the current user, which would otherwise spoil the
    // comparison.
    EXPECT_EQ(QFileInfo(path()).permissions() & owner_group_other,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Written whole each time: no file but the record is left in the folder.
    EXPECT_EQ(QDir(m_directory.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("day-sends")});
}

TEST_F(DayTallyTest, AReservedSendIsOnDiskBeforeItsReplyComes)
{
    // This tally stays alive while others read its path, so the counts they see must have been
    // written by the time each call finished, not when the tally ends.
    DayTally tally(path());
    ASSERT_TRUE(finish(tally.reserve(kToday, QStringLiteral("shop1"))));
    ASSERT_TRUE(finish(tally.reserve(kToday, QStringLiteral("shop1"))));
    // What a start after a kill at this moment reads.
    EXPECT_EQ(DayTally(path()).count(kToday, QStringLiteral("shop1")).sent, 2);
    ASSERT_TRUE(finish(tally.release(kToday, QStringLiteral("shop1"))));
    EXPECT_EQ(DayTally(path()).count(kToday, QStringLiteral("shop1")).sent, 1);
    EXPECT_EQ(tally.count(kToday, QStringLiteral("shop1")).sent, 1);
}

TEST_F(DayTallyTest, KeepsOnlyTheLastDays)
{
    write_text("qinghe day sends 1\n"
               "2015-01-20 shop1 7\n"
               "2015-01-29 shop1 4\n"
               "2015-01-30 shop2 1\n");
    DayTally tally(path());
    // Reading drops nothing: the old day still answers 7 until the next write leaves it out.
    EXPECT_EQ(tally.count(QDate(2015, 1, 20), QStringLiteral("shop1")).sent, 7);
    ASSERT_TRUE(finish(tally.reserve(kToday, QStringLiteral("shop1"))));
    // In any order of the shops: only the last days are left.
    QList<QByteArray> lines = file_text().split('\n');
    // The file ends with a newline, so the split gives an empty last piece, which sorts first; the
    // heading sorts last, as digits come before letters.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QList<QByteArray>{"", "2015-01-29 shop1 4", "2015-01-30 shop1 1",
                                        "2015-01-30 shop2 1", "qinghe day sends 1"}));
    const DayTally restarted(path());
    EXPECT_EQ(restarted.count(QDate(2015, 1, 20), QStringLiteral("shop1")).sent, 0);
    EXPECT_EQ(restarted.count(QDate(2015, 1, 29), QStringLiteral("shop1")).sent, 4);
    EXPECT_EQ(restarted.count(kToday, QStringLiteral("shop1")).sent, 1);
    // shop2's line was only read, never changed here, and must survive the rewrite that shop1's
    // reservation caused.
    EXPECT_EQ(restarted.count(kToday, QStringLiteral("shop2")).sent, 1);
}

TEST_F(DayTallyTest, ARecordThatCannotBeReadLeavesTheDayUnknownUntilTheNextDay)
{
    // No heading at all, a last line cut short, a negative count and another number in the
    // heading. The first text gives its length because it begins with a zero byte, which would
    // otherwise end it.
    const QByteArray damaged[] = {
        QByteArray("\x00\xff random bytes", 15),
        "qinghe day sends 1\n2015-01-30 shop1 2\n2015-01-30 sh",
        "qinghe day sends 1\n2015-01-30 shop1 -2\n",
        "qinghe day sends 9\n2015-01-30 shop1 2\n",
    };
    for (const QByteArray& text : damaged) {
        SCOPED_TRACE(text.toStdString());
        write_text(text);
        {
            DayTally tally(path());
            EXPECT_FALSE(tally.count(kToday, QStringLiteral("shop1")).whole);
            ASSERT_TRUE(finish(tally.reserve(kToday, QStringLiteral("shop1"))));
            // Two of the texts hold a well-formed line with 2 sends for shop1, yet the count is 1,
            // not 3: one bad part makes the whole file count for nothing.
            EXPECT_EQ(tally.count(kToday, QStringLiteral("shop1")).sent, 1);
        }
        // Still unknown after a restart the same day; the next day starts whole.
        EXPECT_FALSE(DayTally(path()).count(kToday, QStringLiteral("shop1")).whole);
        EXPECT_EQ(DayTally(path()).count(kToday, QStringLiteral("shop1")).sent, 1);
        // One second past midnight, set before the tally is made; afterwards the clock goes back
        // for the next damaged text.
        set_local_clock([] { return LocalDateTime{2015, 1, 31, 0, 0, 1}; });
        DayTally next_day(path());
        EXPECT_TRUE(next_day.count(kToday.addDays(1), QStringLiteral("shop1")).whole);
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7}; });
    }
}

TEST_F(DayTallyTest, ARecordThatCannotBeWrittenSaysSoAndStillCountsTheRun)
{
    DayTally tally(unwritable_path());
    // False reports that the send did not reach the disk, but the count in memory includes it all
    // the same.
    EXPECT_FALSE(finish(tally.reserve(kToday, QStringLiteral("shop1"))));
    EXPECT_EQ(tally.count(kToday, QStringLiteral("shop1")).sent, 1);
}

// A history that counts `successes` of the day, earlier runs' or not.
class CountedHistory final : public SendHistory
{
  public:
    CountedHistory(int successes, bool counts_earlier)
        : m_successes(successes), m_counts_earlier(counts_earlier)
    {}
    void record(const SendRecord& /*record*/) override {}
    void flush() override {}
    int successes_on(QDate day, const QString& /*shop*/) override
    {
        // Other days give 0, so a budget that asked for the wrong day would miss the successes.
        return day == kToday ? m_successes : 0;
    }
    // Kept apart from the number, so that a history can report 0 both when it knows of earlier
    // runs and when it does not.
    bool counts_earlier_runs() const override { return m_counts_earlier; }
    SettledSends settle_earlier_sends(
        const QString& /*shop*/,
        const std::function<bool(const QString&, const QString&)>& /*served*/) override
    {
        return {};
    }

  private:
    int m_successes;
    bool m_counts_earlier;
};

// Takes each case through a budget's whole path: what it counts at the start, whether it lets a
// send go, and what the record holds during the send and after its failure.
TEST_F(DayTallyTest, TheBudgetCountsTheLargerAndSendsOnlyWhatItCanCount)
{
    // How the record file starts: absent and free to be made, at a path where none can be made, or
    // holding text that is no record.
    enum class Record
    {
        writable,
        unwritable,
        unreadable,
    };
    const struct
    {
        const char* name;
        int history_successes;
        bool history_counts_earlier;
        Record record;
        int recorded_before;
        // 0 means no limit, so a send may go even when neither the history nor the record can
        // count it.
        int limit;
        // The larger of the two counts, not their sum: 3 in the history and 1 in the record give
        // 3.
        int sent;
        bool used_up;
        // What reserve answers: whether the send can be counted, not whether the limit leaves
        // room. With 2 of 2 recorded, used_up is true and reserve still gives true, so a caller
        // has to ask used_up as well.
        bool may_send;
    } cases[] = {
        {"history counts more", 3, true, Record::writable, 1, 5, 3, false, true},
        {"record counts more", 0, false, Record::writable, 2, 5, 2, false, true},
        {"record reaches the limit", 0, true, Record::writable, 2, 2, 2, true, true},
        {"history usable, record not", 1, true, Record::unwritable, 0, 2, 1, false, true},
        {"neither can count", 0, false, Record::unwritable, 0, 2, 0, false, false},
        {"neither, but no limit", 0, false, Record::unwritable, 0, 0, 0, false, true},
        {"a damaged record and no history", 0, false, Record::unreadable, 0, 2, 0, false, false},
        {"a damaged record, history usable", 1, true, Record::unreadable, 0, 2, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one directory, so whatever the last one left is removed first.
        QFile::remove(path());
        QString tally_path = path();
        if (c.record == Record::unreadable)
            write_text("not a record");
        if (c.record == Record::unwritable)
            tally_path = unwritable_path();
        // Sends of an earlier run: this tally ends before the one under test reads the file.
        if (c.recorded_before > 0) {
            DayTally earlier(tally_path);
            for (int i = 0; i < c.recorded_before; ++i)
                ASSERT_TRUE(finish(earlier.reserve(kToday, QStringLiteral("shop2"))));
        }
        CountedHistory history(c.history_successes, c.history_counts_earlier);
        DayTally tally(tally_path);
        DailyBudget budget(history, QStringLiteral("shop2"), c.limit);
        // Without this the budget would have only the history to count from, and the checks below
        // expect the record too.
        budget.count_in(tally);
        EXPECT_EQ(budget.sent(), c.sent);
        EXPECT_EQ(budget.used_up(), c.used_up);

        EXPECT_EQ(finish(budget.reserve()), c.may_send);
        // A send counted in the record while it is under way, and only if it may go.
        EXPECT_EQ(tally.count(kToday, QStringLiteral("shop2")).sent,
                  c.recorded_before + (c.may_send ? 1 : 0));
        // A failed send gives its reservation back, so the count returns to what it was. A refused
        // one holds no reservation and is not settled.
        if (c.may_send)
            finish(budget.settle(false));
        EXPECT_EQ(tally.count(kToday, QStringLiteral("shop2")).sent, c.recorded_before);
        // Read afresh from the file, which only the writable cases are sure to have in good order.
        if (c.record == Record::writable) {
            EXPECT_EQ(DayTally(path()).count(kToday, QStringLiteral("shop2")).sent,
                      c.recorded_before);
        }
        QFile::remove(m_directory.filePath(QStringLiteral("a-file")));
    }
}

TEST_F(DayTallyTest, ASuccessStaysCounted)
{
    // The history reports 0 throughout, so only the record can bring the budget to its limit: two
    // sends settled as successes make 2 of 2, and a new tally reads both from the file.
    CountedHistory history(0, false);
    DayTally tally(path());
    DailyBudget budget(history, QStringLiteral("shop1"), 2);
    budget.count_in(tally);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(finish(budget.reserve()));
        finish(budget.settle(true));
    }
    EXPECT_TRUE(budget.used_up());
    EXPECT_EQ(DayTally(path()).count(kToday, QStringLiteral("shop1")).sent, 2);
}

} // namespace
