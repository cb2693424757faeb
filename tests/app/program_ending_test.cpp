// The program ended each way a seller or the system ends it, at each moment of a cycle, in a
// process of its own against the simulated marketplace: afterwards the process has ended by
// itself with exit code 0, every send the marketplace received has its record in the history, and
// the history file is whole.

#include "simulator/demo_shop.h"
#include "simulator/simulated_marketplace.h"
#include "tests/app/probed_program.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kSendPath = "/rest/coupon-toolkit/sendlive";
constexpr const char* kVisitorPath = "/rest/uvinfo";
// Long enough that a send is still in flight when the ending is asked for on a loaded machine;
// the test's outcome does not depend on it.
constexpr std::chrono::milliseconds kServiceLatency{400};
// Bounds for a machine under load; a broken ending fails instead of hanging.
constexpr int kLoginPatienceMs = 90000;
constexpr int kEndingPatienceMs = 60000;

enum class Moment
{
    idle,        // the first cycle is over and the countdown runs
    fetch,       // the visitor pages are being fetched
    send_flight, // a coupon send is awaiting its reply
};

struct EndingCase
{
    const char* name;
    // Written to the probe's QINGHE_PROBE_ENDING, or a signal the test sends.
    const char* probe_ending;
    int signal_number;
    Moment moment;
};

void PrintTo(const EndingCase& ending, std::ostream* out)
{
    *out << ending.name << '/' << static_cast<int>(ending.moment);
}

std::string case_name(const ::testing::TestParamInfo<EndingCase>& info)
{
    static const char* const kMoments[] = {"Idle", "DuringTheFetch", "WithASendInFlight"};
    return std::string(info.param.name) + kMoments[static_cast<int>(info.param.moment)];
}

std::vector<EndingCase> all_cases()
{
    const EndingCase endings[] = {
        {"ExitButton", "button", 0, Moment::idle},
        {"CloseRequest", "close", 0, Moment::idle},
        {"TrayMenu", "tray", 0, Moment::idle},
        {"Sigterm", "", SIGTERM, Moment::idle},
        // What a terminal's or a desktop session's end sends.
        {"Sighup", "", SIGHUP, Moment::idle},
    };
    std::vector<EndingCase> cases;
    for (const EndingCase& ending : endings)
        for (Moment moment : {Moment::idle, Moment::fetch, Moment::send_flight}) {
            EndingCase with_moment = ending;
            with_moment.moment = moment;
            cases.push_back(with_moment);
        }
    return cases;
}

class ProgramEndingTest : public ::testing::TestWithParam<EndingCase>
{
  protected:
    ProgramEndingTest() { load_demo_shop(m_marketplace.shop()); }

    bool wait_for_request_to(const std::string& path, int patience_ms)
    {
        const QDeadlineTimer deadline(patience_ms);
        while (!deadline.hasExpired()) {
            if (!requests_to(path).empty())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::vector<std::string> requests_to(const std::string& path) const
    {
        std::vector<std::string> queries;
        for (const RecordedRequest& request : m_marketplace.requests())
            if (request.path == path)
                queries.push_back(request.query);
        return queries;
    }

    // The visitors the marketplace received a send for.
    std::vector<std::string> sent_visitors() const
    {
        std::vector<std::string> visitors;
        for (const std::string& query : requests_to(kSendPath))
            visitors.push_back(query.substr(query.find("&uv=") + 4));
        std::sort(visitors.begin(), visitors.end());
        return visitors;
    }

    SimulatedMarketplace m_marketplace;
    ProbedProgram m_program{m_marketplace};
};

// What the history file holds, read the way any SQLite reader would after the program is gone.
struct KeptHistory
{
    QString integrity;
    std::vector<std::string> sent_visitors;
};

KeptHistory read_history(const QString& path)
{
    KeptHistory kept;
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery integrity(QStringLiteral("PRAGMA integrity_check"), database);
            if (integrity.next())
                kept.integrity = integrity.value(0).toString();
            QSqlQuery sent(QStringLiteral("SELECT visitor_uv FROM records WHERE sent = 1"),
                           database);
            while (sent.next())
                kept.sent_visitors.push_back(sent.value(0).toString().toStdString());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    std::sort(kept.sent_visitors.begin(), kept.sent_visitors.end());
    return kept;
}

TEST_P(ProgramEndingTest, EndsByItselfWithARecordForEverySendAndAWholeFile)
{
    const EndingCase& ending = GetParam();
    ASSERT_TRUE(m_program.start(QString::fromUtf8(ending.probe_ending)));
    ASSERT_TRUE(m_program.wait_for_line("logged-in", kLoginPatienceMs));
    if (ending.moment != Moment::idle)
        m_marketplace.set_latency(kServiceLatency);

    switch (ending.moment) {
    case Moment::idle:
        ASSERT_TRUE(m_program.wait_for_line("cycle-done", kLoginPatienceMs));
        break;
    case Moment::fetch:
        ASSERT_TRUE(wait_for_request_to(kVisitorPath, kLoginPatienceMs));
        break;
    case Moment::send_flight:
        ASSERT_TRUE(wait_for_request_to(kSendPath, kLoginPatienceMs));
        break;
    }
    if (ending.signal_number != 0) {
        ASSERT_TRUE(m_program.send_signal(ending.signal_number));
    } else {
        m_program.ask_to_end();
    }

    ASSERT_TRUE(m_program.wait_for_end(kEndingPatienceMs)) << "the program did not end";
    EXPECT_EQ(m_program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.process().exitCode(), 0);
    const std::vector<std::string> sent = sent_visitors();
    if (ending.moment == Moment::send_flight) {
        EXPECT_FALSE(sent.empty());
    }

    const KeptHistory kept = read_history(m_program.history_path());
    EXPECT_EQ(kept.integrity, QStringLiteral("ok"));
    EXPECT_EQ(kept.sent_visitors, sent);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ProgramEndingTest, ::testing::ValuesIn(all_cases()),
                         case_name);

} // namespace
