#include "app/program_wiring.h"
#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "history/storage/history_store.h"
#include "history/storage/send_record.h"
#include "shop/local_literal.h"
#include "tests/program_support/program_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The shop's visitors for every case: cities, referrers and visit counts the rules pick from.
const SimVisitor kVisitors[] = {
    {"uv1", 1, 0, "杭州", "搜索", "", 1, "10:20:01", "2015-01-30", {}},
    {"uv2", 1, 0, "江苏苏州", "直通车", "", 3, "10:20:02", "2015-01-30", {}},
    {"uv3", 0, 0, "上海", "搜索", "", 2, "10:20:03", "2015-01-30", {}},
    {"uv4", 3, 0, "苏州", "收藏夹", "", 5, "10:20:04", "2015-01-30", {}},
    {"uv5", 2, 0, "北京", "购物车", "", 1, "10:20:05", "2015-01-30", {}},
    {"uv6", 1, 0, "杭州", "直通车", "", 4, "10:20:06", "2015-01-30", {}},
    {"uv7", 3, 0, "广州", "搜索", "", 2, "10:20:07", "2015-01-30", {}},
    {"uv8", 1, 0, "", "店铺首页", "", 6, "10:20:08", "2015-01-30", {}},
    {"uv9", 1, 0, "上海", "搜索", "", 3, "10:20:09", "2015-01-30", {}},
    {"uv10", 3, 0, "深圳", "直通车", "", 1, "10:20:10", "2015-01-30", {}},
};

// What every row shows when no rule holds anything back.
constexpr const char* kTodaysOutcomes = "SSNSASSSSS";

// The stamp of a log line at `hour`:`minute`:07 on the day of every case.
std::string stamp(int hour, int minute)
{
    return ">>2015年1月30日" + std::to_string(hour) + "时" + std::to_string(minute) + "分7秒：";
}

std::string send_log(int hour = 9, int minute = 5)
{
    return stamp(hour, minute) + "正在刷新旺旺列表...本次刷新已完成！\r\n" + stamp(hour, minute) +
           "正在发送优惠券...";
}

// The log of a cycle as it was before there were rules.
std::string todays_log(int hour = 9, int minute = 5)
{
    return send_log(hour, minute) + "本次发券已完成！\r\n";
}

struct RulesCase
{
    const char* name;
    // The [rules] section of qinghe.ini, as a seller would write it.
    const char* rules;
    // The successful sends an earlier run recorded today.
    int earlier_today;
    // The program's clock.
    int hour;
    int minute;
    // One letter per visitor row: S 发券成功, N 不可发券, A 已发券, R 不符规则, L 已达上限; empty
    // when the cycle is skipped and shows no rows.
    const char* outcomes;
    std::string log;
};

void PrintTo(const RulesCase& c, std::ostream* out)
{
    *out << c.name;
}

QString outcome_text(char letter)
{
    switch (letter) {
    case 'S':
        return outcome_caption(SendOutcome::succeeded);
    case 'N':
        return outcome_caption(SendOutcome::not_eligible);
    case 'A':
        return outcome_caption(SendOutcome::already_sent);
    case 'R':
        return outcome_caption(SendOutcome::off_rules);
    case 'L':
        return outcome_caption(SendOutcome::over_budget);
    }
    return QStringLiteral("?");
}

std::string budget_log(int sent)
{
    return send_log() + "今日已成功发券" + std::to_string(sent) +
           "张，达到每日上限，其余访客不再发券；本次发券已完成！\r\n";
}

std::string skipped_log(const std::string& reason)
{
    return stamp(9, 5) + reason + "，本次不发券。\r\n";
}

const RulesCase kCases[] = {
    {"NoRules", "", 0, 9, 5, kTodaysOutcomes, todays_log()},
    {"EmptyValuesAreNoRules",
     "daily_limit=\nsend_hours=\nonly_cities=\nexclude_cities=\nmin_visits=\nreferrers=\n", 0, 9, 5,
     kTodaysOutcomes, todays_log()},
    {"ZeroLimitIsNoLimit", "daily_limit=0\nmin_visits=0\n", 6, 9, 5, kTodaysOutcomes, todays_log()},
    {"BudgetReachedMidCycle", "daily_limit=3\n", 0, 9, 5, "SSNSALLLLL", budget_log(3)},
    {"BudgetPartlyUsedEarlierToday", "daily_limit=5\n", 3, 9, 5, "SSNLALLLLL", budget_log(5)},
    {"BudgetUsedUpEarlierToday", "daily_limit=3\n", 3, 9, 5, "LLNLALLLLL", budget_log(3)},
    {"HoursInside", "send_hours=09:00-18:00\n", 0, 9, 5, kTodaysOutcomes, todays_log()},
    {"HoursOutside", "send_hours=18:00-23:00\n", 0, 9, 5, "",
     skipped_log("不在发券时段（18:00-23:00）")},
    {"AcrossMidnightBeforeIt", "send_hours=22:00-02:00\n", 0, 23, 30, kTodaysOutcomes,
     todays_log(23, 30)},
    {"AcrossMidnightAfterIt", "send_hours=22:00-02:00\n", 0, 1, 59, kTodaysOutcomes,
     todays_log(1, 59)},
    {"AcrossMidnightEndIsOutside", "send_hours=22:00-9:05\n", 0, 9, 5, "",
     skipped_log("不在发券时段（22:00-09:05）")},
    {"ExcludedCity", "exclude_cities=苏州\n", 0, 9, 5, "SRNRASSSSS", todays_log()},
    {"OnlyCitiesUnquotedList", "only_cities=杭州,上海\n", 0, 9, 5, "SRNRASRRSR", todays_log()},
    {"OnlyAndExcludedWithChineseCommas", "only_cities=苏州，杭州\nexclude_cities=江苏\n", 0, 9, 5,
     "SRNSASRRRR", todays_log()},
    {"MinVisits", "min_visits=3\n", 0, 9, 5, "RSNSASRSSR", todays_log()},
    {"Referrers", "referrers=\"搜索, 直通车\"\n", 0, 9, 5, "SSNRASSRSS", todays_log()},
    {"RulesBeforeTheBudget", "daily_limit=2\nexclude_cities=苏州\n", 0, 9, 5, "SRNRASLLLL",
     budget_log(2)},
    {"UnsoundRuleSendsNothing", "daily_limit=-1\n", 0, 9, 5, "",
     skipped_log("发券规则有误（每日发券上限不能是负数：-1）")},
};

// A full cycle of the program under a set of rules, with a history that an earlier run may have
// filled and that counts the day's budget as at start-up.
class SendRulesCycleTest : public ::testing::TestWithParam<RulesCase>, public ProgramFixture
{
  protected:
    ~SendRulesCycleTest() override { close_window(); }
    SendRulesCycleTest()
    {
        const RulesCase& c = GetParam();
        // The shop's budget counts the records of its own key, the first shop's; the account it
        // is logged in as is kept beside.
        session().session_state().account = local_literal("青禾小店");
        write_earlier_run(c.earlier_today);
        m_recorder = std::make_unique<HistoryRecorder>(history_path(), run_log());
        use_history(*m_recorder);
        wire_history(window(), *m_recorder);

        QFile settings(QSettings(QSettings::IniFormat, QSettings::UserScope,
                                 QStringLiteral("qinghe"), QStringLiteral("qinghe"))
                           .fileName());
        QDir().mkpath(QFileInfo(settings).absolutePath());
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray("[rules]\n") + c.rules);
        settings.close();

        set_local_clock([h = c.hour, m = c.minute] { return LocalDateTime{2015, 1, 30, h, m, 7}; });
        for (const SimVisitor& visitor : kVisitors)
            marketplace().shop().add_visitor(visitor);
        fill_coupon_table();
        marketplace().clear_requests();
        run().cycle().counts().success_count = 0;
    }
    QString history_path() const { return m_directory.filePath(QStringLiteral("history.sqlite")); }

    // An earlier run's records: `successes` today among others that do not count, and
    // successes of the day before, which belong to another day's budget.
    void write_earlier_run(int successes)
    {
        HistoryStore store(history_path(), QStringLiteral("earlier_run"));
        const auto record = [](const char* time, SendOutcome outcome) {
            const bool sent = outcome != SendOutcome::off_rules;
            return SendRecord{QString::fromUtf8(time),
                              "shop1",
                              "青禾小店",
                              "1001",
                              "满百减十",
                              "earlier",
                              "杭州",
                              outcome,
                              sent,
                              ""};
        };
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(store.append(record("2015-01-29 23:59:59", SendOutcome::succeeded)));
        EXPECT_TRUE(store.append(record("2015-01-30 00:00:00", SendOutcome::already_sent)));
        EXPECT_TRUE(store.append(record("2015-01-30 00:00:01", SendOutcome::failed)));
        EXPECT_TRUE(store.append(record("2015-01-30 00:00:02", SendOutcome::off_rules)));
        for (int i = 0; i < successes; ++i)
            EXPECT_TRUE(store.append(record("2015-01-30 08:00:00", SendOutcome::succeeded)));
    }

    // The outcomes this cycle recorded, oldest first.
    QStringList recorded_outcomes() const
    {
        const HistoryReader reader(history_path(), QStringLiteral("test_reader"));
        QSqlQuery query = reader.records({QDate(2015, 1, 30), QDate(2015, 1, 30), {}}, true);
        QStringList outcomes;
        while (query.next())
            if (query.value(4).toString() != QStringLiteral("earlier"))
                outcomes.prepend(query.value(6).toString());
        return outcomes;
    }

    QTemporaryDir m_directory;
    std::unique_ptr<HistoryRecorder> m_recorder;
};

TEST_P(SendRulesCycleTest, ShowsSendsRecordsAndLogsWhatTheRulesAllow)
{
    const RulesCase& c = GetParam();
    const std::string outcomes = c.outcomes;
    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    const std::string coupon_id = row_text(coupons, 0, 5).toStdString();

    click_and_await_cycle("按钮_自动发券");

    auto* visitors = control<QTreeWidget>("超级列表框_旺旺信息");
    ASSERT_EQ(visitors->topLevelItemCount(), static_cast<int>(outcomes.size()));
    QStringList shown;
    QStringList expected;
    std::vector<std::string> expected_sends;
    for (std::size_t row = 0; row < outcomes.size(); ++row) {
        shown << row_text(visitors, static_cast<int>(row), 2);
        expected << outcome_text(outcomes[row]);
        if (outcomes[row] == 'S')
            expected_sends.push_back(coupon_id + "/" + kVisitors[row].uv);
    }
    EXPECT_EQ(shown.join('|').toStdString(), expected.join('|').toStdString());
    EXPECT_EQ(sends(), expected_sends);
    EXPECT_EQ(run().cycle().counts().success_count, static_cast<int>(expected_sends.size()));
    EXPECT_EQ(log_added().toStdString(), c.log);
    EXPECT_TRUE(messages().empty());

    // The history holds every row with its outcome; only the sends count for the day.
    m_recorder->flush();
    EXPECT_EQ(recorded_outcomes().join('|').toStdString(), expected.join('|').toStdString());
    EXPECT_EQ(m_recorder->successes_on(QDate(2015, 1, 30), QStringLiteral("shop1")),
              c.earlier_today + static_cast<int>(expected_sends.size()));
    const HistoryReader reader(history_path(), QStringLiteral("count_reader"));
    const QList<DailyCount> today = reader.daily_counts(QDate(2015, 1, 30), 1);
    ASSERT_EQ(today.size(), 1);
    // Visitors count once a day: the earlier run's one and each of this cycle's.
    EXPECT_EQ(today[0].seen, 1 + static_cast<int>(outcomes.size()));
    EXPECT_EQ(today[0].sent, 2 + c.earlier_today + static_cast<int>(expected_sends.size()));

    // Sent or skipped, the run goes on with its countdown.
    auto* countdown = control<QTimer>("时钟_倒计时");
    EXPECT_TRUE(countdown->isActive());
    EXPECT_EQ(countdown->interval(), 1000);
    EXPECT_TRUE(control<QPushButton>("按钮_停止发券")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("按钮_自动发券")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(RuleSets, SendRulesCycleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
