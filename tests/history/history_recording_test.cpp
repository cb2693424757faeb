#include "app/program_wiring.h"
#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "sending/run_state.h"
#include "shop/local_literal.h"
#include "tests/program_support/program_fixture.h"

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

// The program with its history in a private file, recording as at start-up.
class HistoryRecordingTest : public ::testing::Test, public ProgramFixture
{
  protected:
    ~HistoryRecordingTest() override { close_window(); }
    HistoryRecordingTest()
    {
        m_recorder = std::make_unique<HistoryRecorder>(history_path());
        use_history(*m_recorder);
        wire_history(window(), *m_recorder);
        session().session_state().account = local_literal("青禾小店");
    }
    QString history_path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }

    // Every record as text: the column values of select_records, joined by "|".
    QStringList records() const
    {
        QStringList rows;
        const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
        QSqlQuery query = reader.records({QDate(2015, 1, 30), QDate(2015, 1, 30), {}}, true);
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < kRecordCaptions.size(); ++i)
                fields << query.value(i).toString();
            rows.prepend(fields.join('|'));
        }
        return rows;
    }

    // Runs one pooled cycle over nine visitors with the second coupon selected and checks what
    // it showed and sent, whatever became of the history.
    void run_cycle_and_check_its_results()
    {
        add_visitors(9);
        fill_coupon_table();
        auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
        coupons->setCurrentItem(coupons->topLevelItem(1));
        const std::string coupon_id = row_text(coupons, 1, 5).toStdString();

        click("按钮_自动发券");

        auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
        ASSERT_EQ(visitors->topLevelItemCount(), 9);
        const char* outcomes[] = {"不可发券", "发券成功", "已发券", "发券成功"};
        for (int row = 0; row < 9; ++row)
            EXPECT_EQ(row_text(visitors, row, 2), QString::fromUtf8(outcomes[row % 4])) << row;
        EXPECT_EQ(sends(), (std::vector<std::string>{coupon_id + "/uv2", coupon_id + "/uv4",
                                                     coupon_id + "/uv6", coupon_id + "/uv8"}));
        EXPECT_EQ(controls().cycle().counts().success_count, 4);
        EXPECT_EQ(control<QLabel>("透明标签_成功数")->text(), QStringLiteral("成功数：4"));
        EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
        EXPECT_TRUE(messages().empty());
        // The rows reach the file within a batch; a failure to write them is heard of after it.
        m_recorder->flush();
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_directory;
    std::unique_ptr<HistoryRecorder> m_recorder;
};

TEST_F(HistoryRecordingTest, ACycleLeavesOneRecordPerVisitorRowWithWhatTheRowShows)
{
    run_cycle_and_check_its_results();

    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    const QString coupon =
        row_text(coupons, 1, 5) + '|' + row_text(coupons, 1, 1) + ' ' + row_text(coupons, 1, 2);
    auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
    QStringList expected;
    for (int row = 0; row < 9; ++row) {
        const QString outcome = row_text(visitors, row, 2);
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
    // The marketplace remembers its grants: from the second cycle on, the four visitors sent a
    // coupon show 已发券 and nothing is sent to anyone.
    run_cycle_and_check_its_results();
    for (int minute : {6, 7}) {
        set_local_clock([minute] { return LocalDateTime{2015, 1, 30, 9, minute, 7}; });
        controls().cycle().start(FetchMode::pooled);
    }
    EXPECT_EQ(sends().size(), 4u);
    m_recorder->flush();

    QStringList rows;
    const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
    QSqlQuery query(reader.database());
    ASSERT_TRUE(query.exec(QStringLiteral(
        "SELECT visitor_uv, outcome, sent, count, time, last_seen FROM record_texts"
        " ORDER BY id")));
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 6; ++i)
            fields << query.value(i).toString();
        rows << fields.join('|');
    }
    query.finish();
    const QString first = QStringLiteral("2015-01-30 09:05:07");
    const QString second = QStringLiteral("2015-01-30 09:06:07");
    const QString third = QStringLiteral("2015-01-30 09:07:07");
    QStringList expected;
    const auto row = [](const char* uv, const char* outcome, int sent, int count,
                        const QString& time, const QString& last) {
        return QStringList{QString::fromUtf8(uv),
                           QString::fromUtf8(outcome),
                           QString::number(sent),
                           QString::number(count),
                           time,
                           last}
            .join('|');
    };
    // The first cycle: each row, the sends among them.
    const char* first_outcomes[] = {"不可发券", "发券成功", "已发券", "发券成功"};
    for (int i = 1; i <= 9; ++i) {
        const char* outcome = first_outcomes[(i - 1) % 4];
        const bool sent = (i - 1) % 4 == 1 || (i - 1) % 4 == 3;
        const QByteArray uv = "uv" + QByteArray::number(i);
        expected << row(uv.constData(), outcome, sent ? 1 : 0, sent ? 1 : 3, first,
                        sent ? first : third);
    }
    // The second cycle adds only the visitors served in the first, now 已发券 without a send.
    for (int i : {2, 4, 6, 8}) {
        const QByteArray uv = "uv" + QByteArray::number(i);
        expected << row(uv.constData(), "已发券", 0, 2, second, third);
    }
    EXPECT_EQ(rows, expected);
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
    const std::string token = cookie.substr(cookie.find('=') + 1, 16);
    EXPECT_FALSE(bytes.contains(QByteArray::fromStdString(token)));
}

TEST_F(HistoryRecordingTest, AFailedWriteLeavesTheCycleAsItWasAndIsLoggedOnce)
{
    // The history file refuses every write from now on. Permission bits do not bind root (as CI
    // runs), so the file itself refuses them.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "test_refuser");
        db.setDatabaseName(history_path());
        ASSERT_TRUE(db.open());
        for (const char* when : {"INSERT", "UPDATE"})
            ASSERT_TRUE(
                QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON records"
                                                  " BEGIN SELECT RAISE(ABORT, 'disk refused'); END")
                                       .arg(QString::fromLatin1(when))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test_refuser"));

    run_cycle_and_check_its_results();

    EXPECT_TRUE(records().isEmpty());
    EXPECT_FALSE(m_recorder->available());
    // The sends that could not be written still count for the day's budget.
    EXPECT_EQ(m_recorder->successes_on(QDate(2015, 1, 30)), 4);
    EXPECT_EQ(m_recorder->successes_on(QDate(2015, 1, 29)), 0);
    EXPECT_EQ(log_added().count(QStringLiteral("发券记录无法写入（disk refused")), 1);
    EXPECT_EQ(log_added().count(QStringLiteral("本次发券已完成！\r\n")), 1);
    auto* status = window().findChild<QLabel*>(QStringLiteral("标签_记录状态"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("发券记录不可用")));
}

} // namespace
