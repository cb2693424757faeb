#include "app/program_wiring.h"
#include "engine/local_clock.h"
#include "history/history_csv.h"
#include "history/history_page.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "history/storage/history_store.h"
#include "history/storage/send_record.h"
#include "tests/history/foreign_connection.h"
#include "tests/program_support/program_fixture.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

const SendRecord kFixture[] = {
    {"2015-01-28 10:00:00", "shop1", "青禾小店", "1001", "满百减十 满100减10", "uv,\"quoted\"",
     "杭州", SendOutcome::succeeded, true, "发放成功"},
    {"2015-01-29 11:30:00", "shop1", "青禾小店", "1001", "满百减十 满100减10", "plain", "",
     SendOutcome::not_eligible, false, ""},
    {"2015-01-30 09:05:07", "shop1", "青禾小店", "1002", "无门槛五元 无门槛", "uv3", "上海",
     SendOutcome::already_sent, true, "该买家已领取过"},
};

// The CSV of the fixture, newest first, byte for byte.
const QByteArray kFixtureCsv =
    "\xEF\xBB\xBF"
    "时间,店铺账号,优惠券id,优惠券,访客账号,访客城市,发券结果,返回信息,次数,最后出现时间\r\n"
    "2015-01-30 09:05:07,青禾小店,1002,无门槛五元 无门槛,uv3,上海,已发券,该买家已领取过,1,"
    "2015-01-30 09:05:07\r\n"
    "2015-01-29 11:30:00,青禾小店,1001,满百减十 满100减10,plain,,不可发券,,1,"
    "2015-01-29 11:30:00\r\n"
    "2015-01-28 10:00:00,青禾小店,1001,满百减十 满100减10,\"uv,\"\"quoted\"\"\",杭州,发券成功,"
    "发放成功,1,2015-01-28 10:00:00\r\n";

// The program with a history file filled beforehand and its 发券记录 section.
class HistoryPageTest : public ::testing::Test, public ProgramFixture
{
  protected:
    HistoryPageTest()
    {
        {
            // The inner block closes this store before the recorder opens the same file.
            HistoryStore store(history_path(), QStringLiteral("test_filler"));
            // A fatal assertion returns from the function and cannot be used in a constructor, so
            // a failure here is only noted.
            for (const SendRecord& record : kFixture)
                EXPECT_TRUE(store.append(record));
        }
        m_recorder = std::make_unique<HistoryRecorder>(history_path(), run_log());
        use_history(*m_recorder);
        // The recorder is wired in before the window is shown and the section opened, so the page
        // has its source of records when it is first displayed.
        wire_history(window(), *m_recorder);
        window().show();
        click("超级按钮_发券记录");
    }
    ~HistoryPageTest() override
    {
        // The window belongs to a base class and would outlive the recorder, which is a member of
        // this one. Closing it here ends its use of the recorder while that still exists.
        close_window();
        // The chooser set by the export test refers to local variables of that test, so it must
        // not stay in place afterwards.
        set_export_path_chooser({});
    }

    QString history_path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }
    QSqlQueryModel* model() { return qobject_cast<QSqlQueryModel*>(table()->model()); }
    QTableView* table() { return window().findChild<QTableView*>(QStringLiteral("表格_发券记录")); }
    // Gives null when the window has no child of that type and name. Tests that go on to use a
    // chart or timer assert it first.
    template <class Widget> Widget* find(const char* name)
    {
        return window().findChild<Widget*>(QString::fromUtf8(name));
    }

    // Declared before the recorder and so destroyed after it: the recorder lets go of the file
    // before the directory is removed.
    QTemporaryDir m_directory;
    std::unique_ptr<HistoryRecorder> m_recorder;
};

TEST_F(HistoryPageTest, TheSectionButtonShowsThePageWithTheRecordsNewestFirst)
{
    auto* sections = control<QTabWidget>("选择夹1");
    EXPECT_EQ(sections->currentWidget(), window().findChild<HistoryPage*>());
    // The button of the section on show is disabled, and those of other sections can be clicked.
    EXPECT_FALSE(control<QPushButton>("超级按钮_发券记录")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("超级按钮_功能操作")->isEnabled());
    ASSERT_EQ(model()->rowCount(), 3);
    // Column 4 is the visitor and column 6 the outcome, in the order of the CSV header. Row 0 is
    // the newest record.
    EXPECT_EQ(model()->data(model()->index(0, 4)).toString(), QStringLiteral("uv3"));
    EXPECT_EQ(model()->data(model()->index(2, 4)).toString(), QStringLiteral("uv,\"quoted\""));
    EXPECT_EQ(model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("发券结果"));
}

TEST_F(HistoryPageTest, FiltersByDateRangeAndOutcome)
{
    // Both ends of the range count, so 29 to 29 January finds the record of 11:30. Index 0 leaves
    // the outcome open, 1 is success, 2 already sent and 3 not eligible. The fourth case finds
    // nothing because the one record already sent is of 30 January, a day past its end.
    const struct
    {
        QDate from;
        QDate to;
        int outcome_index;
        QStringList uvs;
    } cases[] = {
        {QDate(2015, 1, 1), QDate(2015, 1, 30), 0, {"uv3", "plain", "uv,\"quoted\""}},
        {QDate(2015, 1, 29), QDate(2015, 1, 29), 0, {"plain"}},
        {QDate(2015, 1, 28), QDate(2015, 1, 30), 1, {"uv,\"quoted\""}},
        {QDate(2015, 1, 28), QDate(2015, 1, 29), 2, {}},
        {QDate(2015, 1, 28), QDate(2015, 1, 30), 3, {"plain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome_index);
        // The widgets keep their values from one case to the next, so a case sets all three. The
        // table is read right after, without a search button in between.
        find<QDateEdit>("日期框_起始日期")->setDate(c.from);
        find<QDateEdit>("日期框_结束日期")->setDate(c.to);
        find<QComboBox>("组合框_发券结果")->setCurrentIndex(c.outcome_index);
        QStringList uvs;
        for (int row = 0; row < model()->rowCount(); ++row)
            uvs << model()->data(model()->index(row, 4)).toString();
        EXPECT_EQ(uvs, c.uvs);
    }
}

TEST_F(HistoryPageTest, TheEndOfTheRangeFollowsANewDayOnlyWhenItWasLeftOnToday)
{
    // Going to another section and back makes the page look at the current day again.
    const auto reopen_page = [this] {
        click("超级按钮_功能操作");
        click("超级按钮_发券记录");
    };
    auto* to = find<QDateEdit>("日期框_结束日期");
    // The range has to end on today to begin with, or the move to the next day below would prove
    // nothing.
    ASSERT_EQ(to->date(), QDate(2015, 1, 30));

    // Past midnight a row of the new day is recorded; the range left on today follows it.
    set_local_clock([] { return LocalDateTime{2015, 1, 31, 0, 0, 10}; });
    SendRecord after_midnight = kFixture[2];
    after_midnight.time = QStringLiteral("2015-01-31 00:00:10");
    after_midnight.visitor_uv = QStringLiteral("night");
    m_recorder->record(after_midnight);
    // The row has to be in the file before the page is opened again and reads it.
    m_recorder->flush();
    reopen_page();
    EXPECT_EQ(to->date(), QDate(2015, 1, 31));
    ASSERT_GE(model()->rowCount(), 1);
    EXPECT_EQ(model()->data(model()->index(0, 4)).toString(), QStringLiteral("night"));

    // A range the seller ended on another day stays where it was put.
    to->setDate(QDate(2015, 1, 29));
    set_local_clock([] { return LocalDateTime{2015, 2, 1, 8, 0, 0}; });
    reopen_page();
    // Had the end followed the clock, it would now be 1 February.
    EXPECT_EQ(to->date(), QDate(2015, 1, 29));
}

TEST_F(HistoryPageTest, TheChartShowsTheLastThirtyDays)
{
    auto* view = find<QChartView>("图表_每日发券");
    ASSERT_NE(view, nullptr);
    const auto series = view->chart()->series();
    ASSERT_EQ(series.size(), 1);
    const auto sets = qobject_cast<QBarSeries*>(series[0])->barSets();
    ASSERT_EQ(sets.size(), 3);
    // The record of 29 January counts as a visitor but not as a send. That of 30 January is a send
    // without success, which is why sends read 1, 0, 1 and successes 1, 0, 0.
    const struct
    {
        const char* label;
        // The values of 28, 29 and 30 January, the last three days of the chart.
        qreal last_days[3];
    } expected[] = {{"访客数", {1, 1, 1}}, {"发券数", {1, 0, 1}}, {"成功数", {1, 0, 0}}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(sets[i]->label(), QString::fromUtf8(expected[i].label));
        // The bars run from the oldest day to today. Index 0 is 1 January, index 27 is 28 January
        // and index 29 is 30 January, and days without records are zeros, not gaps.
        ASSERT_EQ(sets[i]->count(), 30);
        for (int day = 0; day < 27; ++day)
            EXPECT_EQ(sets[i]->at(day), 0) << day;
        for (int day = 0; day < 3; ++day)
            EXPECT_EQ(sets[i]->at(27 + day), expected[i].last_days[day]) << day;
    }
}

TEST_F(HistoryPageTest, ThePageIsToldOfARecordOnceItsBatchIsWritten)
{
    auto* view = find<QChartView>("图表_每日发券");
    ASSERT_NE(view, nullptr);
    // This pointer to the sends is used again after the refresh, so the test relies on the page
    // changing the values of the same set and not putting a new one in its place.
    QBarSet* sent = qobject_cast<QBarSeries*>(view->chart()->series()[0])->barSets()[1];
    const auto sent_today = [sent] { return sent->at(sent->count() - 1); };
    ASSERT_EQ(sent_today(), 1);
    auto* reload = find<QTimer>("时钟_刷新记录");
    ASSERT_NE(reload, nullptr);
    // Whether the record was in the file each time the page was told.
    QList<bool> in_file_when_told;
    // The file is looked up at the moment of the signal, through another connection. A signal sent
    // before the commit would put false in the list.
    QObject::connect(m_recorder.get(), &HistoryRecorder::written, m_recorder.get(), [&] {
        in_file_when_told << !rows_of(history_path(), QStringLiteral("SELECT 1 FROM records"
                                                                     " WHERE visitor_uv = 'late'"))
                                  .isEmpty();
    });

    // Another connection holds the file's write lock, as a disk that does not answer would: the
    // batch cannot be written.
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "test_locker");
        locker.setDatabaseName(history_path());
        ASSERT_TRUE(locker.open());
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first change. Others can
        // still read the file but not write to it.
        ASSERT_TRUE(QSqlQuery(locker).exec(QStringLiteral("BEGIN IMMEDIATE")));
        SendRecord late = kFixture[2];
        late.visitor_uv = QStringLiteral("late");
        m_recorder->record(late);
        m_recorder->flush();
        // News already waiting in the event queue is delivered here. Without this step the checks
        // that the page heard nothing could pass merely because it had not been told yet.
        QCoreApplication::processEvents();
        EXPECT_TRUE(in_file_when_told.isEmpty());
        EXPECT_FALSE(reload->isActive());
        EXPECT_EQ(sent_today(), 1);
        EXPECT_TRUE(find<QLabel>("标签_记录状态")
                        ->text()
                        .startsWith(QStringLiteral("发券记录暂时无法写入")));
        // Ending the transaction releases the lock and leaves the file as it was.
        ASSERT_TRUE(locker.rollback());
        locker.close();
    }
    // Qt wants no handle or query left on a connection when it is removed, which is why the locker
    // lives in the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("test_locker"));

    // The lock is gone: the batch is written, and only then is the page told.
    m_recorder->flush();
    // The page refreshes through the event loop, so the test has to keep that running. It stops
    // once today's sends go from 1 to 2, or after ten seconds if they do not.
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    while (sent_today() != 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    EXPECT_EQ(sent_today(), 2);
    // A list with one true value says two things: the page was told once, and the record was in
    // the file by then.
    EXPECT_EQ(in_file_when_told, QList<bool>{true});
    ASSERT_GE(model()->rowCount(), 1);
    // The late record has the same time as uv3 and stands above it, so among equal times the one
    // written later comes first.
    EXPECT_EQ(model()->data(model()->index(0, 4)).toString(), QStringLiteral("late"));
    EXPECT_TRUE(find<QLabel>("标签_记录状态")->text().isEmpty());
}

TEST_F(HistoryPageTest, TheCsvOfTheFixtureByteForByte)
{
    const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_EQ(write_history_csv(reader, {QDate(2015, 1, 1), QDate(2015, 1, 30), {}}, buffer), 3);
    // The comparison takes in the UTF-8 byte order mark, the CRLF line ends and the quoting, where
    // a comma or quote puts the field in quotes and doubles those inside. The visitor uv,"quoted"
    // becomes "uv,""quoted""".
    EXPECT_EQ(buffer.data(), kFixtureCsv);
}

TEST(HistoryCsvTest, CellsThatASpreadsheetWouldRunAsFormulasStayTexts)
{
    const struct
    {
        const char* visitor;
        QByteArray field;
    } cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1+2", "'+1+2"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"uv=1+2", "uv=1+2"},
    };
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("history.sqlite"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visitor);
        QFile::remove(path);
        {
            HistoryStore store(path, QStringLiteral("formula_filler"));
            ASSERT_TRUE(store.append({"2015-01-30 09:05:07", "shop1", "青禾小店", "1001",
                                      "满百减十", QString::fromUtf8(c.visitor), "杭州",
                                      SendOutcome::succeeded, true, QString::fromUtf8(c.visitor)}));
        }
        const HistoryReader reader(path, QStringLiteral("formula_reader"));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_EQ(write_history_csv(reader, {QDate(2015, 1, 1), QDate(2015, 1, 30), {}}, buffer),
                  1);
        EXPECT_TRUE(
            buffer.data().contains(",满百减十," + c.field + ",杭州,发券成功," + c.field + ",1,"))
            << buffer.data().toStdString();
    }
}

TEST_F(HistoryPageTest, ExportWritesTheShownRecordsToTheChosenFile)
{
    find<QDateEdit>("日期框_起始日期")->setDate(QDate(2015, 1, 1));
    const QString target = m_directory.filePath(QStringLiteral("导出.csv"));
    QString suggested;
    set_export_path_chooser([&](QWidget*, const QString& name) {
        suggested = name;
        return target;
    });
    auto* page = window().findChild<HistoryPage*>();
    // The spy has to listen before the click, or it could miss the signal.
    QSignalSpy finished(page, &HistoryPage::export_finished);

    click("按钮_导出记录");
    // The wait counts only a signal that comes after it begins, so it relies on the export
    // finishing later and not within the click.
    ASSERT_TRUE(finished.wait(10000));

    EXPECT_EQ(finished.at(0).at(0).toLongLong(), 3);
    // Only the end is compared, since the suggestion may have a directory in front. The dates are
    // those of the range on show.
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("发券记录_20150101_20150130.csv")));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kFixtureCsv);
    ASSERT_FALSE(messages().empty());
    EXPECT_TRUE(messages().back().text.startsWith(QStringLiteral("已导出 3 条发券记录")));
    EXPECT_TRUE(find<QPushButton>("按钮_导出记录")->isEnabled());
}

TEST_F(HistoryPageTest, ALargeHistoryIsFetchedAsTheTableScrolls)
{
    {
        // These rows go in past the recorder, so it does not report them and the page has to be
        // opened again to see them.
        HistoryStore store(history_path(), QStringLiteral("test_filler"));
        SendRecord record = kFixture[0];
        for (int i = 0; i < 2000; ++i) {
            record.visitor_uv = QStringLiteral("bulk%1").arg(i);
            ASSERT_TRUE(store.append(record));
        }
    }
    click("超级按钮_功能操作");
    click("超级按钮_发券记录");
    find<QDateEdit>("日期框_起始日期")->setDate(QDate(2015, 1, 1));
    // SQLite does not tell Qt the size of a result in advance, so the model counts only the rows
    // fetched so far. Fetching on, as the view does while scrolling, ends at 2000 + 3.
    EXPECT_LT(model()->rowCount(), 2003);
    EXPECT_TRUE(model()->canFetchMore());
    while (model()->canFetchMore())
        model()->fetchMore();
    EXPECT_EQ(model()->rowCount(), 2003);
}

} // namespace

namespace {

TEST_F(HistoryPageTest, TabLeavesTheRecordsTableForTheNextControl)
{
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    ASSERT_EQ(model()->rowCount(), 3);
    table()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(table()->hasFocus());
    // Not from record to record: the records are many, and Tab would not get out of them.
    QTest::keyClick(table(), Qt::Key_Tab);
    EXPECT_FALSE(table()->hasFocus());
}

} // namespace
