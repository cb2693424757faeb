// A cycle's daily limit over the program's own record of the day's sends: it holds when the
// history cannot count earlier runs, and a limited cycle sends nothing when neither can count.

#include "history/history_recorder.h"
#include "history/storage/history_schema.h"
#include "rules/day_tally.h"
#include "tests/history/foreign_connection.h"
#include "tests/program_support/program_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

const QDate kToday(2015, 1, 30);

struct TallyCase
{
    const char* name;
    const char* rules;
    // The history was written by a newer program: it neither records nor counts.
    bool newer_history;
    // The record's file cannot be made.
    bool unwritable_record;
    // Sends an earlier run of today left in the record.
    int recorded_earlier;
    int sends;
    bool refusal_logged;
};

void PrintTo(const TallyCase& c, std::ostream* out)
{
    *out << c.name;
}

const TallyCase kCases[] = {
    {"NeitherCanCount", "daily_limit=2\n", true, true, 0, 0, true},
    {"NeitherCanCountButNoLimit", "", true, true, 0, 3, false},
    {"TheRecordHoldsTheLimit", "daily_limit=2\n", true, false, 1, 1, false},
    {"TheRecordAloneIsEnough", "daily_limit=5\n", true, false, 0, 3, false},
    {"TheHistoryCountsWhenTheRecordCannot", "daily_limit=2\n", false, true, 0, 2, false},
};

class DayTallyCycleTest : public ::testing::TestWithParam<TallyCase>, public ProgramFixture
{
  protected:
    DayTallyCycleTest() : ProgramFixture(QByteArray("[rules]\n") + GetParam().rules)
    {
        const TallyCase& c = GetParam();
        if (c.newer_history)
            run_on_file(history_path(),
                        {QStringLiteral("CREATE TABLE future (x)"),
                         QStringLiteral("PRAGMA user_version=%1").arg(kHistorySchemaVersion + 1)});
        if (c.unwritable_record) {
            // Its folder is a file: no one can make the record there, root neither.
            QFile blocker(m_directory.filePath(QStringLiteral("a-file")));
            EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
            m_tally_path = blocker.fileName() + QStringLiteral("/day-sends");
        }
        if (c.recorded_earlier > 0)
            write_record(c.recorded_earlier);
        m_recorder = std::make_unique<HistoryRecorder>(history_path(), run_log());
        use_history(*m_recorder);
        m_tally.emplace(m_tally_path);
        run().cycle().set_day_tally(&*m_tally);
        add_visitors(3, [](int) { return 1; });
        fill_coupon_table();
        marketplace().clear_requests();
    }
    ~DayTallyCycleTest() override { close_window(); }

    QString history_path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }

    void write_record(int sends)
    {
        QFile file(m_tally_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("qinghe day sends 1\n2015-01-30 shop1 " + QByteArray::number(sends) + "\n");
    }

    QTemporaryDir m_directory;
    QString m_tally_path = m_directory.filePath(QStringLiteral("day-sends"));
    std::unique_ptr<HistoryRecorder> m_recorder;
    std::optional<DayTally> m_tally;
};

TEST_P(DayTallyCycleTest, SendsNoMoreThanTheLimitItCanCount)
{
    const TallyCase& c = GetParam();

    click_and_await_cycle("按钮_自动发券");

    EXPECT_EQ(static_cast<int>(sends().size()), c.sends);
    const QString refusal = QStringLiteral("无法核对是否超出上限，本次不再发券！");
    EXPECT_EQ(log_added().count(refusal), c.refusal_logged ? 1 : 0) << log_added().toStdString();
    EXPECT_TRUE(messages().empty());
    if (c.refusal_logged) {
        // The first visitor it would have sent to shows why nothing went; no row after it.
        auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
        ASSERT_EQ(visitors->topLevelItemCount(), 1);
        EXPECT_EQ(row_text(visitors, 0, 2), QStringLiteral("已达上限"));
    }
    // The record counts what went, for the next start.
    if (!c.unwritable_record) {
        EXPECT_EQ(DayTally(m_tally_path).count(kToday, QStringLiteral("shop1")).sent,
                  c.recorded_earlier + c.sends);
    }
    // The run goes on: the countdown brings the next cycle.
    EXPECT_EQ(run().phase(), RunPhase::running);
}

INSTANTIATE_TEST_SUITE_P(Records, DayTallyCycleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
