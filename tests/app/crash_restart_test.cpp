// The program killed (kill -9, as a power cut or a crash would end it) while a coupon send awaits
// its reply, in a process of its own against the simulated marketplace, then started again in the
// same home: the send was on disk as under way before it left, and the first cycle after the
// restart, whose visitor list says the visitor has the coupon, settles it as a success of the day,
// tells so in the run log, and the day's count holds every coupon the marketplace granted.

#include "simulator/demo_shop.h"
#include "simulator/simulated_marketplace.h"
#include "tests/app/ending_checks.h"
#include "tests/app/probed_program.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The simulator's latency that keeps a send in flight while the test kills the program.
constexpr std::chrono::milliseconds kServiceLatency{1000};
// Bounds for a machine under load; a broken restart fails instead of hanging.
constexpr int kLoginPatienceMs = 90000;
constexpr int kEndingPatienceMs = 60000;

// What the history file holds after the program is gone, read as any SQLite reader would.
struct Records
{
    // The sends' records, "visitor/outcome".
    std::set<std::string> sends;
    int under_way = 0;
    int successes = 0;
    // The chart's figure of the successes, summed over the days.
    int counted_successes = 0;
};

Records read_records(const QString& path)
{
    Records records;
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open());
        QSqlQuery sends(QStringLiteral("SELECT visitor_uv, outcome FROM record_texts"
                                       " WHERE sent = 1"),
                        database);
        while (sends.next()) {
            const QString outcome = sends.value(1).toString();
            records.sends.insert(
                (sends.value(0).toString() + QLatin1Char('/') + outcome).toStdString());
            records.under_way += outcome == QStringLiteral("发送中");
            records.successes += outcome == QStringLiteral("发券成功");
        }
        QSqlQuery counted(QStringLiteral("SELECT coalesce(sum(succeeded), 0) FROM daily_counts"),
                          database);
        if (counted.next())
            records.counted_successes = counted.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(connection);
    return records;
}

TEST(CrashRestartTest, ASendInFlightAtAKillIsSettledAsASuccessOfTheDayAfterTheRestart)
{
    SimulatedMarketplace marketplace;
    load_demo_shop(marketplace.shop());
    ProbedProgram program(marketplace);

    ASSERT_TRUE(program.start(QStringLiteral("button")));
    ASSERT_TRUE(program.wait_for_line("logged-in", kLoginPatienceMs))
        << program.error_output().toStdString();
    marketplace.set_latency(kServiceLatency);
    ASSERT_TRUE(wait_for_request_to(marketplace, kSendPath, kLoginPatienceMs));
    ASSERT_TRUE(program.send_signal(SIGKILL));
    ASSERT_TRUE(program.wait_for_end(kEndingPatienceMs));
    EXPECT_EQ(program.process().exitStatus(), QProcess::CrashExit);

    // The marketplace granted the coupon whose reply the program never read.
    const std::vector<std::string> sent = sent_visitors(marketplace);
    ASSERT_EQ(sent.size(), 1u);
    const std::string in_flight = sent.front();
    const QDeadlineTimer granted(kEndingPatienceMs);
    const auto grants_of = [&marketplace] { return marketplace.shop().grants(); };
    while (grants_of().empty() && !granted.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(grants_of().size(), 1u);
    EXPECT_EQ(grants_of().front().uv, in_flight);
    const Records left = read_records(program.history_path());
    EXPECT_EQ(left.sends, (std::set<std::string>{in_flight + "/发送中"}));
    EXPECT_EQ(left.under_way, 1);

    marketplace.set_latency(std::chrono::milliseconds(0));
    ASSERT_TRUE(program.start(QStringLiteral("button")));
    ASSERT_TRUE(program.wait_for_line("cycle-done", kLoginPatienceMs))
        << program.error_output().toStdString();
    program.ask_to_end();
    ASSERT_TRUE(program.wait_for_end(kEndingPatienceMs));
    EXPECT_EQ(program.process().exitCode(), 0) << program.error_output().toStdString();

    const Records settled = read_records(program.history_path());
    EXPECT_EQ(settled.under_way, 0);
    EXPECT_TRUE(settled.sends.count(in_flight + "/发券成功")) << in_flight;
    // Every coupon the marketplace granted, the one in flight at the kill among them, is a success
    // of the day, in the records and in the day's figures.
    const auto grants = static_cast<int>(grants_of().size());
    EXPECT_GT(grants, 1);
    EXPECT_EQ(settled.successes, grants);
    EXPECT_EQ(settled.counted_successes, grants);
    EXPECT_TRUE(
        program.run_logs().contains(QStringLiteral("重启前发出的优惠券已确认发放成功（1张）")))
        << program.run_logs().toStdString();
}

} // namespace
