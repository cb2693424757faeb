#include "tests/history/history_recording_fixture.h"

#include "app/program_wiring.h"
#include "engine/local_clock.h"
#include "history/storage/history_reader.h"
#include "sending/run_state.h"
#include "shop/local_literal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>

HistoryRecordingTest::HistoryRecordingTest()
{
    m_recorder = std::make_unique<HistoryRecorder>(history_path(), run_log());
    use_history(*m_recorder);
    wire_history(window(), *m_recorder);
    // The shop has to be set before a cycle runs, because the day's successes are later asked for
    // under this name.
    session().session_state().account = local_literal("青禾小店");
}

HistoryRecordingTest::~HistoryRecordingTest()
{
    // The window is closed while the recorder it was wired to still exists.
    close_window();
}

QStringList HistoryRecordingTest::records() const
{
    QStringList rows;
    const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
    QSqlQuery query = reader.records({QDate(2015, 1, 30), QDate(2015, 1, 30), {}}, true);
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < kRecordCaptions.size(); ++i)
            fields << query.value(i).toString();
        // Rows are put in front one by one, so the list runs opposite to the order of the query.
        rows.prepend(fields.join('|'));
    }
    return rows;
}

QStringList HistoryRecordingTest::stored_rows() const
{
    QStringList rows;
    const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
    QSqlQuery query(reader.database());
    // The function returns a value, which rules out a fatal assertion; a failed query is noted and
    // gives an empty list.
    EXPECT_TRUE(query.exec(
        QStringLiteral("SELECT visitor_uv, outcome, sent, count, time, last_seen FROM record_texts"
                       " ORDER BY id")));
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 6; ++i)
            fields << query.value(i).toString();
        rows << fields.join('|');
    }
    query.finish();
    return rows;
}

// Gives the 13 lines expected after cycles at 09:05:07, 09:06:07 and 09:07:07: nine from the first
// cycle and four added by the second. The third adds none and only raises counts.
QStringList HistoryRecordingTest::rows_of_three_cycles()
{
    const QString first = QStringLiteral("2015-01-30 09:05:07");
    const QString second = QStringLiteral("2015-01-30 09:06:07");
    const QString third = QStringLiteral("2015-01-30 09:07:07");
    QStringList expected;
    // The fields have to stay in the order of the columns selected in stored_rows().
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
    // Outcomes repeat every four visitors, so uv2, uv4, uv6 and uv8 are the sends, with count 1.
    // The others meet the same outcome in all three cycles and are merged: uv1 has count 3, first
    // seen at 09:05:07 and last at 09:07:07.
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
    return expected;
}

void HistoryRecordingTest::run_cycle_and_check_its_results()
{
    add_visitors(9);
    fill_coupon_table();
    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    coupons->setCurrentItem(coupons->topLevelItem(1));
    // The id is read from the table, so the sends below can be checked against the coupon actually
    // selected.
    const std::string coupon_id = row_text(coupons, 1, 5).toStdString();

    click_and_await_cycle("按钮_自动发券");

    auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
    ASSERT_EQ(visitors->topLevelItemCount(), 9);
    const char* outcomes[] = {"不可发券", "发券成功", "已发券", "发券成功"};
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(row_text(visitors, row, 2), QString::fromUtf8(outcomes[row % 4])) << row;
    EXPECT_EQ(sends(), (std::vector<std::string>{coupon_id + "/uv2", coupon_id + "/uv4",
                                                 coupon_id + "/uv6", coupon_id + "/uv8"}));
    EXPECT_EQ(run().cycle().counts().success_count, 4);
    EXPECT_EQ(control<QLabel>("透明标签_成功数")->text(), QStringLiteral("成功数：4"));
    EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
    EXPECT_TRUE(messages().empty());
    // The rows reach the file within a batch; a failure to write them is heard of after it.
    m_recorder->flush();
    QCoreApplication::processEvents();
}

void HistoryRecordingTest::run_three_cycles()
{
    run_cycle_and_check_its_results();
    for (int minute : {6, 7}) {
        // The minute is captured by value because the clock goes on being used after this turn of
        // the loop has ended.
        set_local_clock([minute] { return LocalDateTime{2015, 1, 30, 9, minute, 7}; });
        run().cycle().start(FetchMode::pooled);
        await_cycle_end();
    }
    // The four sends are those of the first cycle. Visitors already served are not sent the coupon
    // again.
    EXPECT_EQ(sends().size(), 4u);
    m_recorder->flush();
    QCoreApplication::processEvents();
}

void HistoryRecordingTest::check_rows_wait_for_the_file(const std::function<void()>& refuse,
                                                        const std::function<void()>& allow,
                                                        const QString& refusal)
{
    const QString refused_line = QStringLiteral("发券记录暂时无法写入（") + refusal;
    const QString caught_up_line = QStringLiteral("发券记录已恢复写入，留在内存中的记录已全部补写");
    auto* status = window().findChild<QLabel*>(QStringLiteral("标签_记录状态"));
    ASSERT_NE(status, nullptr);
    refuse();

    run_three_cycles();

    EXPECT_TRUE(stored_rows().isEmpty());
    EXPECT_TRUE(m_recorder->available());
    // The sends that could not be written yet count for the day's budget.
    EXPECT_EQ(m_recorder->successes_on(QDate(2015, 1, 30), QStringLiteral("shop1")), 4);
    EXPECT_EQ(m_recorder->successes_on(QDate(2015, 1, 29), QStringLiteral("shop1")), 0);
    EXPECT_EQ(log_added().count(refused_line), 1) << log_added().toStdString();
    EXPECT_EQ(log_added().count(caught_up_line), 0);
    EXPECT_EQ(log_added().count(QStringLiteral("本次发券已完成！\r\n")), 3);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("发券记录暂时无法写入")))
        << status->text().toStdString();

    allow();
    // The writer tries again by itself.
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!log_added().contains(caught_up_line) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_EQ(stored_rows(), rows_of_three_cycles());
    EXPECT_EQ(log_added().count(refused_line), 1);
    EXPECT_EQ(log_added().count(caught_up_line), 1);
    EXPECT_EQ(m_recorder->successes_on(QDate(2015, 1, 30), QStringLiteral("shop1")), 4);
    EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();
    const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
    EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 30), 1),
              (QList<DailyCount>{{QDate(2015, 1, 30), 9, 4, 4}}));
}
