// A record's shop is the shop's own key, whatever the account: a file of an older program keeps
// every record with the shop it belongs to, and a send kept as under way before it left is
// completed by its outcome, or, left by a run that ended without its reply, settled by the next.

#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "history/storage/history_store.h"
#include "history/storage/send_record.h"
#include "tests/history/foreign_connection.h"
#include "tests/history/older_history_files.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <ostream>
#include <string_view>
#include <vector>

namespace {

const QDate kDay(2015, 1, 30);

class RecordKeysTest : public ::testing::Test
{
  protected:
    RecordKeysTest()
    {
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 0, 0}; });
    }
    ~RecordKeysTest() override { set_local_clock({}); }
    QString path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }

    QTemporaryDir m_directory;
    RunLog m_log;
};

struct UpgradeCase
{
    const char* name;
    int version;
    const char* first_account;
    const char* second_account;
    // The key each of the three records has after the update, in order.
    const char* keys[3];
};

void PrintTo(const UpgradeCase& c, std::ostream* out)
{
    *out << c.name;
}

class UpgradeTest : public RecordKeysTest, public ::testing::WithParamInterface<UpgradeCase>
{
};

TEST_P(UpgradeTest, AnOlderFileKeepsEveryRecordWithItsShop)
{
    const UpgradeCase& c = GetParam();
    const QString second_account = QString::fromUtf8(c.second_account);
    const bool one_account = second_account == QString::fromUtf8(c.first_account);
    std::vector<QString> statements = older_history_file(c.version);
    statements.push_back(
        QStringLiteral("INSERT INTO texts (id, text) VALUES (1, '%1'), (2, '%2'), (3, '1001'),"
                       " (4, '满百减十'), (5, '杭州'), (6, '已发券'), (7, '发券成功'), (8, ''),"
                       " (9, '发放成功')")
            .arg(QString::fromUtf8(c.first_account),
                 one_account ? QStringLiteral("不用的文字") : second_account));
    statements.push_back(
        QStringLiteral("INSERT INTO records (time, shop_account, coupon_id, coupon_text,"
                       " visitor_uv, city, outcome, sent, reply) VALUES"
                       " (strftime('%s', '2015-01-30 08:00:00'), 1, 3, 4, 'a', 5, 7, 1, 9),"
                       " (strftime('%s', '2015-01-30 08:10:00'), %1, 3, 4, 'b', 5, 7, 1, 9),"
                       " (strftime('%s', '2015-01-30 08:20:00'), 1, 3, 4, 'c', 5, 6, 0, 8)")
            .arg(one_account ? 1 : 2));
    run_on_file(path(), statements);
    {
        HistoryStore store(path(), QStringLiteral("test_store"));
        ASSERT_EQ(store.opening(), HistoryStore::Opening::Opened) << store.error().toStdString();
    }
    const QList<QVariantList> kept = rows_of(
        path(),
        QStringLiteral("SELECT shop, shop_account, visitor_uv FROM record_texts ORDER BY id"));
    const QList<QVariantList> expected{
        {QString::fromUtf8(c.keys[0]), QString::fromUtf8(c.first_account), QStringLiteral("a")},
        {QString::fromUtf8(c.keys[1]), QString::fromUtf8(c.second_account), QStringLiteral("b")},
        {QString::fromUtf8(c.keys[2]), QString::fromUtf8(c.first_account), QStringLiteral("c")}};
    EXPECT_EQ(kept, expected);

    // Each shop's day: its successes for the budget and its figures for the chart.
    const HistoryReader reader(path(), QStringLiteral("test_reader"));
    for (const char* key : c.keys) {
        SCOPED_TRACE(key);
        const QString shop = QString::fromUtf8(key);
        int successes = 0;
        int seen = 0;
        for (int i = 0; i < 3; ++i) {
            successes += c.keys[i] == std::string_view(key) && i < 2;
            seen += c.keys[i] == std::string_view(key);
        }
        EXPECT_EQ(reader.successes_on(kDay, shop, 1000), successes);
        EXPECT_EQ(reader.daily_counts(kDay, 1, shop),
                  (QList<DailyCount>{{kDay, seen, successes, successes}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UpgradeTest,
    ::testing::Values(
        // One account, and the text of a lost login: a one-shop program's file, the first shop's.
        UpgradeCase{"ThirdVersionOneAccount",
                    3,
                    "青禾小店:小青",
                    "未登陆账号",
                    {"shop1", "shop1", "shop1"}},
        UpgradeCase{"SecondVersionOneAccount",
                    2,
                    "青禾小店:小青",
                    "青禾小店:小青",
                    {"shop1", "shop1", "shop1"}},
        // Several accounts do not say which shop each was: the records are kept by account.
        UpgradeCase{"ThirdVersionTwoAccounts",
                    3,
                    "青禾小店:小青",
                    "青禾二店:店长",
                    {"青禾小店:小青", "青禾二店:店长", "青禾小店:小青"}}),
    [](const auto& info) { return std::string(info.param.name); });

SendRecord send_record(const char* shop, const char* time, const char* uv, SendOutcome outcome)
{
    return {QString::fromLatin1(time),
            QString::fromLatin1(shop),
            QStringLiteral("青禾小店:小青"),
            QStringLiteral("1001"),
            QStringLiteral("满百减十"),
            QString::fromLatin1(uv),
            QStringLiteral("杭州"),
            outcome,
            true,
            outcome == SendOutcome::succeeded ? QStringLiteral("发放成功") : QString()};
}

TEST_F(RecordKeysTest, ASendUnderWayTakesItsOutcomeInItsOwnRecord)
{
    {
        HistoryRecorder recorder(path(), m_log);
        recorder.record(send_record("shop1", "2015-01-30 08:59:59", "a", SendOutcome::under_way));
        recorder.flush();
        // On disk before the request leaves, and no success yet.
        EXPECT_EQ(rows_of(path(), QStringLiteral("SELECT outcome FROM record_texts")),
                  (QList<QVariantList>{{QStringLiteral("发送中")}}));
        EXPECT_EQ(recorder.successes_on(kDay, QStringLiteral("shop1")), 0);
        recorder.record(send_record("shop1", "2015-01-30 09:00:00", "a", SendOutcome::succeeded));
        EXPECT_EQ(recorder.successes_on(kDay, QStringLiteral("shop1")), 1);
    }
    EXPECT_EQ(
        rows_of(path(), QStringLiteral("SELECT visitor_uv, outcome, reply, time"
                                       " FROM record_texts")),
        (QList<QVariantList>{{QStringLiteral("a"), QStringLiteral("发券成功"),
                              QStringLiteral("发放成功"), QStringLiteral("2015-01-30 08:59:59")}}));
    const HistoryReader reader(path(), QStringLiteral("test_reader"));
    EXPECT_EQ(reader.daily_counts(kDay, 1, QStringLiteral("shop1")),
              (QList<DailyCount>{{kDay, 1, 1, 1}}));
    EXPECT_EQ(reader.daily_counts(kDay, 1), (QList<DailyCount>{{kDay, 1, 1, 1}}));
}

struct SettlingCase
{
    const char* name;
    bool served;
    SendOutcome settled_as;
};

void PrintTo(const SettlingCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettlingTest : public RecordKeysTest, public ::testing::WithParamInterface<SettlingCase>
{
};

TEST_P(SettlingTest, ASendLeftUnderWayIsSettledByWhatTheMarketplaceSays)
{
    const SettlingCase& c = GetParam();
    {
        // What a run killed while its send awaited the reply left: a success before it, the send
        // under way, and another shop's send under way.
        HistoryStore store(path(), QStringLiteral("killed_run"));
        ASSERT_TRUE(store.append_batch(
            {send_record("shop1", "2015-01-30 08:00:00", "before", SendOutcome::succeeded),
             send_record("shop1", "2015-01-30 08:00:01", "left", SendOutcome::under_way),
             send_record("shop2", "2015-01-30 08:00:02", "other", SendOutcome::under_way)}));
    }
    const int successes = c.settled_as == SendOutcome::succeeded ? 2 : 1;
    {
        HistoryRecorder recorder(path(), m_log);
        // Until it is settled, the send counts against the day's limit.
        EXPECT_EQ(recorder.successes_on(kDay, QStringLiteral("shop1")), 2);
        std::vector<QString> asked;
        const SettledSends settled = recorder.settle_earlier_sends(
            QStringLiteral("shop1"), [&](const QString& uv, const QString& coupon_id) {
                asked.push_back(uv + QLatin1Char('/') + coupon_id);
                return c.served;
            });
        EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("left/1001")});
        EXPECT_EQ(settled.succeeded, c.served ? 1 : 0);
        EXPECT_EQ(settled.failed, c.served ? 0 : 1);
        EXPECT_EQ(recorder.successes_on(kDay, QStringLiteral("shop1")), successes);
        // Settled once: a later cycle finds nothing left.
        const SettledSends again = recorder.settle_earlier_sends(
            QStringLiteral("shop1"), [](const QString&, const QString&) { return true; });
        EXPECT_EQ(again.succeeded + again.failed, 0);
        recorder.flush();
        EXPECT_EQ(recorder.successes_on(kDay, QStringLiteral("shop1")), successes);
    }
    EXPECT_EQ(
        rows_of(path(), QStringLiteral("SELECT shop, visitor_uv, outcome, time"
                                       " FROM record_texts ORDER BY id")),
        (QList<QVariantList>{{QStringLiteral("shop1"), QStringLiteral("before"),
                              QStringLiteral("发券成功"), QStringLiteral("2015-01-30 08:00:00")},
                             // A record of its own day, with its outcome.
                             {QStringLiteral("shop1"), QStringLiteral("left"),
                              outcome_caption(c.settled_as), QStringLiteral("2015-01-30 08:00:01")},
                             {QStringLiteral("shop2"), QStringLiteral("other"),
                              QStringLiteral("发送中"), QStringLiteral("2015-01-30 08:00:02")}}));
    const HistoryReader reader(path(), QStringLiteral("test_reader"));
    EXPECT_EQ(reader.daily_counts(kDay, 1, QStringLiteral("shop1")),
              (QList<DailyCount>{{kDay, 2, 2, successes}}));
    // The next start counts what the file holds.
    HistoryRecorder after_a_restart(path(), m_log);
    EXPECT_EQ(after_a_restart.successes_on(kDay, QStringLiteral("shop1")), successes);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SettlingTest,
    ::testing::Values(SettlingCase{"ServedIsASuccess", true, SendOutcome::succeeded},
                      SettlingCase{"NotServedIsAFailure", false, SendOutcome::failed}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
