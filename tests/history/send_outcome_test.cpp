/*
 * Checks that the program's table of send outcomes and Chinese captions agrees with a list spelled
 * out here, in both directions, and that a stored outcome text outside that table survives
 * reading. For the second part, a fixture writes one record through HistoryStore and then adds
 * another by plain SQL on a separate connection. The test reads both rows back through
 * HistoryReader's record query, its success count and its daily counts, and through the CSV
 * export, so each way of reading meets the unknown text.
 */
#include "history/history_csv.h"
#include "history/storage/history_reader.h"
#include "history/storage/history_store.h"
#include "history/storage/send_outcome.h"
#include "history/storage/send_record.h"
#include "tests/history/foreign_connection.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Every outcome and the caption the seller sees, byte for byte.
const struct
{
    SendOutcome outcome;
    const char* caption;
} kCaptions[] = {
    {SendOutcome::not_eligible, "不可发券"}, {SendOutcome::succeeded, "发券成功"},
    {SendOutcome::already_sent, "已发券"},   {SendOutcome::failed, "发券失败"},
    {SendOutcome::off_rules, "不符规则"},    {SendOutcome::over_budget, "已达上限"},
    {SendOutcome::under_way, "发送中"},
};

TEST(SendOutcomeTest, EachOutcomeHasItsCaptionAndIsFoundByIt)
{
    // The loop walks only the list in this test, so an outcome added to kOutcomeCaptions alone
    // would go unnoticed; comparing the sizes catches it.
    ASSERT_EQ(std::size(kOutcomeCaptions), std::size(kCaptions));
    for (const auto& c : kCaptions) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(outcome_caption(c.outcome), QString::fromUtf8(c.caption));
        EXPECT_EQ(outcome_from_caption(QString::fromUtf8(c.caption)), c.outcome);
    }
}

TEST(SendOutcomeTest, AnUnknownTextIsNoOutcome)
{
    // Near misses: a leading or trailing space, similar words and the enumerator's own name. The
    // lookup has to match the whole caption, with no trimming.
    for (const char* text : {"", "发券排队", "发券成功 ", " 已发券", "发放成功", "succeeded"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(outcome_from_caption(QString::fromUtf8(text)), std::nullopt);
    }
}

// A file where a newer program recorded an outcome this one does not know, beside one success of
// its own, the same day.
class UnknownOutcomeTest : public ::testing::Test
{
  protected:
    UnknownOutcomeTest()
    {
        {
            // The block ends the store before the second connection writes to the same file.
            HistoryStore store(path(), QStringLiteral("test_store"));
            EXPECT_TRUE(
                store.append({"2015-01-30 09:00:00", "shop1", "青禾小店", "1001", "满百减十",
                              "known", "杭州", SendOutcome::succeeded, true, "发放成功"}));
        }
        // The text goes in first, because the second statement looks up its id. The new record
        // copies the only one there, with a time greater by 60, the visitor 'future' and the
        // unknown outcome; shop, coupon and the reply 发放成功 stay the same.
        run_on_file(
            path(),
            {QStringLiteral("INSERT OR IGNORE INTO texts (text) VALUES ('发券排队')"),
             QStringLiteral(
                 "INSERT INTO records (time, shop, shop_account, coupon_id, coupon_text,"
                 " visitor_uv, city, outcome, sent, reply)"
                 " SELECT time + 60, shop, shop_account, coupon_id, coupon_text, 'future', city,"
                 " (SELECT id FROM texts WHERE text = '发券排队'), 1, reply FROM records")});
    }

    QString path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }
    // Gives each row as "visitor|outcome text", in the order the query returns them, for the one
    // day both records lie on.
    QStringList visitors(const HistoryReader& reader, std::optional<SendOutcome> outcome) const
    {
        QSqlQuery query = reader.records({QDate(2015, 1, 30), QDate(2015, 1, 30), outcome}, true);
        QStringList found;
        while (query.next())
            found << query.value(4).toString() + QLatin1Char('|') + query.value(6).toString();
        return found;
    }

    QTemporaryDir m_directory;
};

TEST_F(UnknownOutcomeTest, ItShowsAsStoredAndCountsAsNoSuccess)
{
    const HistoryReader reader(path(), QStringLiteral("test_reader"));
    // Every outcome shows it as the file holds it; no outcome of this program picks it.
    EXPECT_EQ(visitors(reader, std::nullopt),
              (QStringList{QStringLiteral("future|发券排队"), QStringLiteral("known|发券成功")}));
    EXPECT_EQ(visitors(reader, SendOutcome::succeeded),
              QStringList{QStringLiteral("known|发券成功")});
    for (const OutcomeCaption& other : kOutcomeCaptions) {
        SCOPED_TRACE(other.caption.toString().toStdString());
        if (other.outcome == SendOutcome::succeeded)
            continue;
        EXPECT_TRUE(visitors(reader, other.outcome).isEmpty());
    }
    // A send went out for it, and it is no success: neither in the day's budget nor in the chart.
    EXPECT_EQ(reader.successes_on(QDate(2015, 1, 30), QStringLiteral("shop1"), 1000), 1);
    // Both rows count towards the two 2s; only the known one makes up the 1.
    EXPECT_EQ(reader.daily_counts(QDate(2015, 1, 30), 1),
              (QList<DailyCount>{{QDate(2015, 1, 30), 2, 2, 1}}));

    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_EQ(write_history_csv(reader, {QDate(2015, 1, 30), QDate(2015, 1, 30), {}}, csv), 2);
    // The copied reply still reads 发放成功, so the row shows that the outcome column comes from the
    // stored outcome and not from the reply.
    EXPECT_TRUE(csv.data().contains(",future,杭州,发券排队,发放成功,1,"))
        << csv.data().toStdString();
}

} // namespace
