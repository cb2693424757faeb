#include "app/program_wiring.h"
#include "history/history_recorder.h"
#include "history/storage/history_store.h"
#include "history/storage/send_record.h"
#include "rules/day_tally.h"
#include "rules/rule_settings.h"
#include "rules/rules_page.h"
#include "rules/send_rules.h"
#include "tests/program_support/program_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

QSettings stored_settings()
{
    // Names the same qinghe/qinghe.ini that ProgramFixture writes, below the temporary directory
    // set for the test. A new object on each call reads what was stored, not what the page holds.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qinghe"),
                     QStringLiteral("qinghe"));
}

// The program with its 发券规则 section on show, over a history in which an earlier run sent two
// coupons today.
class RulesPageTest : public ::testing::Test, public ProgramFixture
{
  protected:
    ~RulesPageTest() override { close_window(); }
    RulesPageTest()
    {
        {
            HistoryStore store(history_path(), QStringLiteral("earlier_run"));
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(
                    store.append({"2015-01-30 08:00:00", "shop1", "青禾小店", "1001", "满百减十",
                                  "earlier", "杭州", SendOutcome::succeeded, true, ""}));
        }
        m_recorder = std::make_unique<HistoryRecorder>(history_path(), run_log());
        use_history(*m_recorder);
        wire_history(window(), *m_recorder);
        // The page shows the first shop, whose key the earlier run's records carry.
        wire_rules(window(), *m_recorder).show_shop(ShopScope{});
        window().show();
        click("超级按钮_发券规则");
    }
    QString history_path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }

    // Types `text` into the box as the seller would, over what it held.
    void type(const char* box, const QString& text)
    {
        auto* edit = control<QLineEdit>(box);
        edit->selectAll();
        // Empties the box even when `text` is empty, which typing over the selection would not do;
        // the test that removes a rule depends on it.
        QTest::keyClick(edit, Qt::Key_Delete);
        // A key event per character: QTest's key clicks know only ASCII.
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            // Delivered synchronously, so the check label can be read as soon as type() returns.
            QApplication::sendEvent(edit, &press);
        }
    }
    QString check_text() { return control<QLabel>("标签_规则检查")->text(); }
    QString today_text() { return control<QLabel>("标签_今日发券")->text(); }

    QTemporaryDir m_directory;
    std::unique_ptr<HistoryRecorder> m_recorder;
    // Outlives the window, whose page may count in it.
    std::optional<DayTally> m_tally;
};

TEST_F(RulesPageTest, StoresSoundRulesAndShowsTodayAgainstTheBudget)
{
    EXPECT_EQ(today_text(), QStringLiteral("今日已成功发券 2 张，不限张数"));
    type("编辑框_每日上限", QStringLiteral("4"));
    type("编辑框_发券时段", QStringLiteral("22:00-02:00"));
    type("编辑框_只发城市", QStringLiteral("杭州，上海"));
    type("编辑框_不发城市", QStringLiteral("苏州"));
    type("编辑框_最少访问", QStringLiteral("2"));
    type("编辑框_访客来源", QStringLiteral("搜索,直通车"));
    EXPECT_TRUE(check_text().isEmpty());
    // Not stored until saved: the count still stands against no budget.
    EXPECT_FALSE(stored_settings().contains(QStringLiteral("rules/daily_limit")));

    click("按钮_保存规则");

    EXPECT_TRUE(messages().empty());
    QSettings settings = stored_settings();
    EXPECT_EQ(settings.value(QStringLiteral("rules/daily_limit")).toString(), QStringLiteral("4"));
    EXPECT_EQ(settings.value(QStringLiteral("rules/exclude_cities")).toString(),
              QStringLiteral("苏州"));
    const RuleTexts stored = read_rule_texts(ShopScope{});
    EXPECT_EQ(stored, (RuleTexts{"4", "22:00-02:00", "杭州，上海", "苏州", "2", "搜索,直通车"}));
    EXPECT_EQ(check_text(), QStringLiteral("规则已保存，下一轮发券起按新规则发送。"));
    EXPECT_EQ(today_text(), QStringLiteral("今日已成功发券 2 / 4 张"));

    // A record of a send brings the count up to date while the page is on show.
    m_recorder->record({"2015-01-30 09:05:07", "shop1", "青禾小店", "1001", "满百减十", "uv1",
                        "杭州", SendOutcome::succeeded, true, ""});
    m_recorder->record({"2015-01-30 09:05:07", "shop1", "青禾小店", "1001", "满百减十", "uv2",
                        "杭州", SendOutcome::succeeded, true, ""});
    EXPECT_EQ(today_text(), QStringLiteral("今日已成功发券 4 / 4 张，已达上限"));

    // An emptied box removes its rule.
    type("编辑框_不发城市", QString());
    click("按钮_保存规则");
    EXPECT_FALSE(stored_settings().contains(QStringLiteral("rules/exclude_cities")));
    EXPECT_EQ(read_rule_texts(ShopScope{}).daily_limit, QStringLiteral("4"));
}

// After a restart whose history lost the day's records, the program's own record of them counts.
TEST_F(RulesPageTest, ShowsTheLargerCountOfTheHistoryAndTheProgramsRecord)
{
    const QString path = m_directory.filePath(QStringLiteral("day-sends"));
    const struct
    {
        const char* record;
        const char* shown;
    } cases[] = {
        {"2015-01-30 shop1 3\n", "今日已成功发券 3 张，不限张数"},
        {"2015-01-30 shop1 1\n", "今日已成功发券 2 张，不限张数"},
        // Another shop's sends, or another day's, are not this shop's of today.
        {"2015-01-30 shop2 5\n2015-01-29 shop1 6\n", "今日已成功发券 2 张，不限张数"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("qinghe day sends 1\n") + c.record);
        file.close();
        m_tally.emplace(path);
        window().findChild<RulesPage*>()->count_in(*m_tally);
        EXPECT_EQ(today_text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(RulesPageTest, RefusesAWrongValueWithAMessageAndStoresNothing)
{
    // A sound value is stored first, so that a refused save has something it could wrongly
    // overwrite.
    type("编辑框_每日上限", QStringLiteral("5"));
    click("按钮_保存规则");
    ASSERT_EQ(read_rule_texts(ShopScope{}).daily_limit, QStringLiteral("5"));
    const RuleTexts before = read_rule_texts(ShopScope{});

    const QString hours_problem =
        QStringLiteral("发券时段须写成“开始-结束”，如 09:00-22:00（可跨过午夜，开始与结束不同）：");
    // The cases sit at the edges of each rule: minute 60, hour 25, a time past 24:00, equal start
    // and end, and numbers above 2147483647. The full-width entries must fail for the same reasons
    // as their ASCII forms, and the message repeats the text just as it was typed.
    const struct
    {
        const char* box;
        const char* text;
        QString problem;
    } cases[] = {
        {"编辑框_每日上限", "-3", QStringLiteral("每日发券上限不能是负数：-3")},
        {"编辑框_每日上限", "3张", QStringLiteral("每日发券上限须是 0 或正整数：3张")},
        {"编辑框_最少访问", "-1", QStringLiteral("最少访问次数不能是负数：-1")},
        {"编辑框_最少访问", "1.5", QStringLiteral("最少访问次数须是 0 或正整数：1.5")},
        {"编辑框_发券时段", "09:00", hours_problem + QStringLiteral("09:00")},
        {"编辑框_发券时段", "18:00-09:60", hours_problem + QStringLiteral("18:00-09:60")},
        {"编辑框_发券时段", "25:00-03:00", hours_problem + QStringLiteral("25:00-03:00")},
        {"编辑框_发券时段", "09:00-24:30", hours_problem + QStringLiteral("09:00-24:30")},
        {"编辑框_发券时段", "08:00-08:00", hours_problem + QStringLiteral("08:00-08:00")},
        {"编辑框_每日上限", "99999999999",
         QStringLiteral("每日发券上限超过上限（最大 2147483647）：99999999999")},
        {"编辑框_最少访问", "３０００００００００",
         QStringLiteral("最少访问次数超过上限（最大 2147483647）：３０００００００００")},
        {"编辑框_发券时段", "００：００－００：００",
         hours_problem + QStringLiteral("００：００－００：００")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Put back at the end of the round, so that each case has one wrong box and its message
        // cannot come from an earlier one.
        const QString sound = control<QLineEdit>(c.box)->text();
        type(c.box, QString::fromUtf8(c.text));
        // Said on the spot, before any save.
        EXPECT_EQ(check_text(), c.problem);
        EXPECT_TRUE(control<QLabel>("标签_规则检查")->property("problem").toBool());
        // Messages pile up over the rounds, so each save is checked for exactly one more.
        const std::size_t shown = messages().size();

        click("按钮_保存规则");

        ASSERT_EQ(messages().size(), shown + 1);
        EXPECT_EQ(messages().back().text, c.problem + QStringLiteral("\n规则未保存。"));
        EXPECT_EQ(messages().back().title, QStringLiteral("发券规则"));
        EXPECT_EQ(messages().back().icon, MessageIcon::Error);
        EXPECT_EQ(read_rule_texts(ShopScope{}), before);
        type(c.box, sound);
        EXPECT_TRUE(check_text().isEmpty());
    }
    // The budget is still the 5 saved at the start; none of the refused limits reached the page's
    // count.
    EXPECT_EQ(today_text(), QStringLiteral("今日已成功发券 2 / 5 张"));
}

TEST_F(RulesPageTest, TakesTheWholeDayAndFullWidthDigitsAsASellerTypesThem)
{
    const struct
    {
        const char* box;
        const char* text;
    } cases[] = {
        {"编辑框_发券时段", "00:00-24:00"},
        {"编辑框_发券时段", "０９：００－２２：３０"},
        {"编辑框_每日上限", "１２"},
        {"编辑框_最少访问", "３"},
    };
    // The hours box is filled twice, so the save below stores the second value, 09:00-22:30. The
    // whole day is accepted here by the check label and parsed separately at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        type(c.box, QString::fromUtf8(c.text));
        EXPECT_TRUE(check_text().isEmpty()) << check_text().toStdString();
    }
    click("按钮_保存规则");
    EXPECT_TRUE(messages().empty());

    const ParsedRules parsed = parse_send_rules(read_rule_texts(ShopScope{}));
    ASSERT_TRUE(parsed.sound()) << parsed.problem.toStdString();
    // Full-width digits are read as numbers: １２ gives 12 and ３ gives 3, and the hours come back in
    // ASCII form.
    EXPECT_EQ(parsed.rules.daily_limit, 12);
    EXPECT_EQ(parsed.rules.min_visits, 3);
    ASSERT_TRUE(parsed.rules.hours);
    EXPECT_EQ(parsed.rules.hours->text(), QStringLiteral("09:00-22:30"));
    // With 24:00 as the end, the last minute of the day is inside the hours, and so is midnight at
    // the start.
    EXPECT_TRUE(parse_send_rules({"", "00:00-24:00", "", "", "", ""}).rules.sends_at(23, 59));
    EXPECT_TRUE(parse_send_rules({"", "00:00-24:00", "", "", "", ""}).rules.sends_at(0, 0));
}

} // namespace
