// The daily limit over three starts of the program on one day, in a process of its own against
// the simulated marketplace, while its history cannot count the day: a history of a newer
// program, then a damaged one, then none at all. The marketplace grants no more than the limit.

#include "history/storage/history_schema.h"
#include "simulator/demo_shop.h"
#include "simulator/simulated_marketplace.h"
#include "tests/app/ending_checks.h"
#include "tests/app/probed_program.h"
#include "tests/history/foreign_connection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Bounds for a machine under load; a broken program fails instead of hanging.
constexpr int kLoginPatienceMs = 90000;
constexpr int kEndingPatienceMs = 60000;
constexpr int kDailyLimit = 2;

void write_newer_history(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    run_on_file(path, {QStringLiteral("CREATE TABLE future (x)"),
                       QStringLiteral("PRAGMA user_version=%1").arg(kHistorySchemaVersion + 1)});
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void damage_history(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("not a history, just bytes ").repeated(200));
}

void delete_history(const QString& path)
{
    for (const QString& file : QDir(QFileInfo(path).absolutePath())
                                   .entryList({QStringLiteral("history.sqlite*")}, QDir::Files))
        ASSERT_TRUE(QFile::remove(QFileInfo(path).absolutePath() + QLatin1Char('/') + file));
    ASSERT_FALSE(QFileInfo::exists(path));
}

void set_daily_limit(const ProbedProgram& program)
{
    QFile settings(program.settings_path());
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("[rules]\ndaily_limit=" + QByteArray::number(kDailyLimit) + "\n");
}

void start_and_send(ProbedProgram& program)
{
    ASSERT_TRUE(program.start(QStringLiteral("button")));
    ASSERT_TRUE(program.wait_for_line("logged-in", kLoginPatienceMs))
        << program.error_output().toStdString();
}

void end_after_the_cycle(ProbedProgram& program)
{
    ASSERT_TRUE(program.wait_for_line("cycle-done", kLoginPatienceMs));
    program.ask_to_end();
    ASSERT_TRUE(program.wait_for_end(kEndingPatienceMs))
        << "the program did not end: " << program.error_output().toStdString();
    EXPECT_EQ(program.process().exitCode(), 0) << program.error_output().toStdString();
}

TEST(DailyLimitOverRestarts, NoMoreGrantsInADayThanTheLimitWhateverBecameOfTheHistory)
{
    SimulatedMarketplace marketplace;
    load_demo_shop(marketplace.shop());
    ProbedProgram program(marketplace);
    set_daily_limit(program);
    const QString history = program.history_path();
    const struct
    {
        const char* what;
        std::function<void(const QString&)> before_start;
        // The program may not use the file: it is left as it was.
        bool left_untouched;
    } starts[] = {
        {"a history of a newer program", write_newer_history, true},
        {"a damaged history", damage_history, false},
        {"no history", delete_history, false},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        start.before_start(history);
        const QByteArray before = file_bytes(history);
        ASSERT_NO_FATAL_FAILURE(start_and_send(program));
        ASSERT_NO_FATAL_FAILURE(end_after_the_cycle(program));
        // Every start's first cycle has the limit's worth of eligible visitors to send to.
        EXPECT_EQ(sent_visitors(marketplace).size(), static_cast<std::size_t>(kDailyLimit));
        if (start.left_untouched) {
            EXPECT_EQ(file_bytes(history), before);
        }
    }
}

// A kill while a send awaits its reply: the send was counted before it went, so the start after
// it sends only what is left of the limit, whatever the reply would have said.
TEST(DailyLimitOverRestarts, AKillDuringASendLeavesItCounted)
{
    SimulatedMarketplace marketplace;
    load_demo_shop(marketplace.shop());
    ProbedProgram program(marketplace);
    set_daily_limit(program);
    ASSERT_NO_FATAL_FAILURE(start_and_send(program));
    // Long enough that the send is still in flight when the kill comes on a loaded machine; the
    // test's outcome does not depend on it.
    marketplace.set_latency(std::chrono::milliseconds(400));
    ASSERT_TRUE(wait_for_request_to(marketplace, kSendPath, kLoginPatienceMs));
    ASSERT_TRUE(program.send_signal(SIGKILL));
    ASSERT_TRUE(program.wait_for_end(kEndingPatienceMs));
    const std::size_t before_restart = sent_visitors(marketplace).size();
    ASSERT_GE(before_restart, 1U);

    marketplace.set_latency(std::chrono::milliseconds(0));
    ASSERT_NO_FATAL_FAILURE(start_and_send(program));
    ASSERT_NO_FATAL_FAILURE(end_after_the_cycle(program));
    EXPECT_EQ(sent_visitors(marketplace).size(), static_cast<std::size_t>(kDailyLimit));
}

} // namespace
