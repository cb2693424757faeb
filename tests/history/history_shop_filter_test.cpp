#include "engine/local_clock.h"
#include "history/history_page.h"
#include "history/history_recorder.h"
#include "history/storage/history_store.h"
#include "history/storage/send_record.h"
#include "ui/message_box.h"
#include "ui/run_log.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// The program's shops by their keys and names, each logged in as an account of its own.
const OfferedShop kFirstShop{QStringLiteral("shop1"), QStringLiteral("店铺1")};
const OfferedShop kSecondShop{QStringLiteral("shop2"), QStringLiteral("青禾二店")};
const QString kFirstAccount = QStringLiteral("青禾小店:小青");
const QString kSecondAccount = QStringLiteral("青禾二店:小禾");
// A shop the program no longer holds; its records stay, listed by its key.
const QString kRemovedShop = QStringLiteral("shop3");
const QString kRemovedAccount = QStringLiteral("旧店:老王");
// A shop of the program that has no records yet.
const OfferedShop kNewShop{QStringLiteral("shop4"), QStringLiteral("新店")};

SendRecord shop_record(const QString& shop, const QString& account, const char* time,
                       const char* uv, SendOutcome outcome, bool sent)
{
    return {QString::fromLatin1(time),
            shop,
            account,
            QStringLiteral("1001"),
            QStringLiteral("满百减十"),
            QString::fromLatin1(uv),
            QStringLiteral("杭州"),
            outcome,
            sent,
            sent ? QStringLiteral("发放成功") : QString()};
}

// The records of three shops over the last three days of the chart, one of the first shop's
// made after its login was lost; "both" is a visitor of two shops.
const SendRecord kRecords[] = {
    shop_record(kFirstShop.key, kFirstAccount, "2015-01-28 10:00:00", "a1", SendOutcome::succeeded,
                true),
    shop_record(kSecondShop.key, kSecondAccount, "2015-01-29 11:00:00", "b1",
                SendOutcome::succeeded, true),
    shop_record(kRemovedShop, kRemovedAccount, "2015-01-29 12:00:00", "c1", SendOutcome::failed,
                true),
    shop_record(kFirstShop.key, QStringLiteral("未登陆账号"), "2015-01-30 08:00:00", "x1",
                SendOutcome::already_sent, true),
    shop_record(kFirstShop.key, kFirstAccount, "2015-01-30 09:00:00", "both",
                SendOutcome::not_eligible, false),
    shop_record(kSecondShop.key, kSecondAccount, "2015-01-30 09:30:00", "both",
                SendOutcome::succeeded, true),
};

// A 发券记录 page over a history file that holds kRecords, told of the program's shops, on the
// records' last day.
class HistoryShopFilterTest : public ::testing::Test
{
  protected:
    HistoryShopFilterTest()
    {
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 10, 0, 0}; });
        {
            HistoryStore store(history_path(), QStringLiteral("test_filler"));
            for (const SendRecord& record : kRecords)
                EXPECT_TRUE(store.append(record));
        }
        m_recorder = std::make_unique<HistoryRecorder>(history_path(), m_log);
        m_page = std::make_unique<HistoryPage>(*m_recorder);
        m_page->set_shops({kFirstShop, kSecondShop, kNewShop});
        m_page->show();
    }
    ~HistoryShopFilterTest() override
    {
        m_page.reset();
        set_export_path_chooser({});
        set_message_handler({});
        set_local_clock({});
    }

    QString history_path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }
    template <class Widget> Widget* find(const char* name)
    {
        return m_page->findChild<Widget*>(QString::fromUtf8(name));
    }
    QComboBox* shops() { return find<QComboBox>("组合框_店铺"); }
    QStringList shop_entries()
    {
        QStringList entries;
        for (int i = 0; i < shops()->count(); ++i)
            entries << shops()->itemText(i);
        return entries;
    }
    void choose(const QString& entry)
    {
        const int index = shops()->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        shops()->setCurrentIndex(index);
    }
    // The table's records, newest first, as "account/visitor".
    QStringList shown_records()
    {
        auto* model = qobject_cast<QSqlQueryModel*>(find<QTableView>("表格_发券记录")->model());
        while (model->canFetchMore())
            model->fetchMore();
        QStringList records;
        for (int row = 0; row < model->rowCount(); ++row)
            records << model->data(model->index(row, 1)).toString() + QLatin1Char('/') +
                           model->data(model->index(row, 4)).toString();
        return records;
    }
    // The chart's bars of its last three days: visitors, sends and successes of each day.
    QList<QList<qreal>> last_days_of_chart()
    {
        const auto sets =
            qobject_cast<QBarSeries*>(find<QChartView>("图表_每日发券")->chart()->series().at(0))
                ->barSets();
        QList<QList<qreal>> days;
        for (int day = 27; day < 30; ++day)
            days << QList<qreal>{sets[0]->at(day), sets[1]->at(day), sets[2]->at(day)};
        return days;
    }
    // The records an export through the page writes, as "account/visitor", newest first.
    QStringList exported_records()
    {
        const QString target = m_directory.filePath(QStringLiteral("导出.csv"));
        set_export_path_chooser([this, &target](QWidget*, const QString& suggested) {
            m_suggested_export = suggested;
            return target;
        });
        set_message_handler([](const ShownMessage&) { return MessageAnswer::Ok; });
        QSignalSpy finished(m_page.get(), &HistoryPage::export_finished);
        find<QPushButton>("按钮_导出记录")->click();
        EXPECT_TRUE(finished.wait(10000));
        QFile file(target);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        lines.removeFirst();
        lines.removeLast();
        QStringList records;
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char(','));
            records << fields.value(1) + QLatin1Char('/') + fields.value(4);
        }
        EXPECT_EQ(finished.value(0).value(0).toLongLong(), records.size());
        return records;
    }

    QTemporaryDir m_directory;
    RunLog m_log;
    std::unique_ptr<HistoryRecorder> m_recorder;
    std::unique_ptr<HistoryPage> m_page;
    // The file name the page suggested for the last export.
    QString m_suggested_export;
};

TEST_F(HistoryShopFilterTest, TheChoiceListsEveryShopAfterAllShopsWhichIsTheDefault)
{
    EXPECT_EQ(shop_entries(), (QStringList{QStringLiteral("全部店铺"), kFirstShop.name,
                                           kSecondShop.name, kNewShop.name, kRemovedShop}));
    EXPECT_EQ(shops()->currentIndex(), 0);
    EXPECT_EQ(shown_records().size(), static_cast<qsizetype>(std::size(kRecords)));
}

TEST_F(HistoryShopFilterTest, TheTableTheChartAndTheCsvFollowTheChosenShop)
{
    const auto in = [](const QString& account, const char* uv) {
        return account + QLatin1Char('/') + QString::fromLatin1(uv);
    };
    const QString lost_login = QStringLiteral("未登陆账号");
    const struct
    {
        QString entry;
        QStringList records;
        // Visitors, sends and successes on 28, 29 and 30 January.
        QList<QList<qreal>> last_days;
    } cases[] = {
        {QStringLiteral("全部店铺"),
         {in(kSecondAccount, "both"), in(kFirstAccount, "both"), in(lost_login, "x1"),
          in(kRemovedAccount, "c1"), in(kSecondAccount, "b1"), in(kFirstAccount, "a1")},
         {{1, 1, 1}, {2, 2, 1}, {2, 2, 1}}},
        // With the record made after its login was lost, under the account it then had.
        {kFirstShop.name,
         {in(kFirstAccount, "both"), in(lost_login, "x1"), in(kFirstAccount, "a1")},
         {{1, 1, 1}, {0, 0, 0}, {2, 1, 0}}},
        {kSecondShop.name,
         {in(kSecondAccount, "both"), in(kSecondAccount, "b1")},
         {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}}},
        {kNewShop.name, {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {kRemovedShop, {in(kRemovedAccount, "c1")}, {{0, 0, 0}, {1, 1, 0}, {0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        choose(c.entry);
        EXPECT_EQ(shown_records(), c.records);
        EXPECT_EQ(last_days_of_chart(), c.last_days);
        EXPECT_EQ(exported_records(), c.records);
    }
    EXPECT_TRUE(m_suggested_export.endsWith(QStringLiteral("发券记录_shop3_20150101_20150130.csv")))
        << m_suggested_export.toStdString();
}

TEST_F(HistoryShopFilterTest, ARenamedShopStaysChosenWithItsRecordsAndItsExportTakesTheNewName)
{
    choose(kSecondShop.name);
    // Renamed, and listed in another order: the choice follows the shop's key.
    const OfferedShop renamed{kSecondShop.key, QStringLiteral("二店:旗舰")};
    m_page->set_shops({renamed, kFirstShop});
    EXPECT_EQ(shop_entries(), (QStringList{QStringLiteral("全部店铺"), renamed.name,
                                           kFirstShop.name, kRemovedShop}));
    EXPECT_EQ(shops()->currentText(), renamed.name);
    const QStringList records{kSecondAccount + QStringLiteral("/both"),
                              kSecondAccount + QStringLiteral("/b1")};
    EXPECT_EQ(shown_records(), records);
    EXPECT_EQ(exported_records(), records);
    // Named after the shop's new name, in characters a file name can hold.
    EXPECT_TRUE(
        m_suggested_export.endsWith(QStringLiteral("发券记录_二店_旗舰_20150101_20150130.csv")))
        << m_suggested_export.toStdString();
}

TEST_F(HistoryShopFilterTest, TheChoiceStaysWhileItsShopIsListedAndElseGoesBackToAllShops)
{
    // The chosen shop, without records, is removed: back to every shop's records.
    choose(kNewShop.name);
    EXPECT_TRUE(shown_records().isEmpty());
    m_page->set_shops({kFirstShop, kSecondShop});
    EXPECT_EQ(shops()->currentIndex(), 0);
    EXPECT_EQ(shown_records().size(), static_cast<qsizetype>(std::size(kRecords)));

    // A removed shop stays while it has records, by its key, and a new shop's records add it.
    choose(kRemovedShop);
    m_page->set_shops({});
    m_recorder->record(shop_record(QStringLiteral("shop5"), QStringLiteral("另一店:小另"),
                                   "2015-01-30 09:45:00", "d1", SendOutcome::succeeded, true));
    m_recorder->flush();
    m_page->reload();
    EXPECT_EQ(shop_entries(),
              (QStringList{QStringLiteral("全部店铺"), kFirstShop.key, kSecondShop.key,
                           kRemovedShop, QStringLiteral("shop5")}));
    EXPECT_EQ(shops()->currentText(), kRemovedShop);
    EXPECT_EQ(shown_records(), QStringList{kRemovedAccount + QStringLiteral("/c1")});
}

} // namespace
