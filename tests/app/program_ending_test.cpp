// The program ended each way a seller or the system ends it, at each moment of a cycle and before
// its window is first painted, in a process of its own against the simulated marketplace:
// afterwards the process has ended by itself with exit code 0, every send the marketplace received
// has its record in the history, and the history file is whole.

#include "simulator/demo_shop.h"
#include "simulator/simulated_marketplace.h"
#include "tests/app/ending_checks.h"
#include "tests/app/probed_program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Long enough that a send is still in flight when the ending is asked for on a loaded machine;
// the test's outcome does not depend on it.
constexpr std::chrono::milliseconds kServiceLatency{400};
// Bounds for a machine under load; a broken ending fails instead of hanging.
constexpr int kLoginPatienceMs = 90000;
constexpr int kEndingPatienceMs = 60000;
// What the log says while the ending waits for a send's reply.
const QString kAwaitingSend = QStringLiteral("正在退出软件，等待发出中的优惠券的回复");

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

    SimulatedMarketplace m_marketplace;
    ProbedProgram m_program{m_marketplace};
};

TEST_P(ProgramEndingTest, EndsByItselfWithARecordForEverySendAndAWholeFile)
{
    const EndingCase& ending = GetParam();
    ASSERT_TRUE(m_program.start(QString::fromUtf8(ending.probe_ending)));
    ASSERT_TRUE(m_program.wait_for_line("logged-in", kLoginPatienceMs))
        << m_program.error_output().toStdString();
    if (ending.moment != Moment::idle)
        m_marketplace.set_latency(kServiceLatency);

    switch (ending.moment) {
    case Moment::idle:
        ASSERT_TRUE(m_program.wait_for_line("cycle-done", kLoginPatienceMs));
        break;
    case Moment::fetch:
        ASSERT_TRUE(wait_for_request_to(m_marketplace, kVisitorPath, kLoginPatienceMs));
        break;
    case Moment::send_flight:
        ASSERT_TRUE(wait_for_request_to(m_marketplace, kSendPath, kLoginPatienceMs));
        break;
    }
    if (ending.signal_number != 0) {
        ASSERT_TRUE(m_program.send_signal(ending.signal_number));
    } else {
        m_program.ask_to_end();
    }

    ASSERT_TRUE(m_program.wait_for_end(kEndingPatienceMs))
        << "the program did not end: " << m_program.error_output().toStdString();
    EXPECT_EQ(m_program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.process().exitCode(), 0) << m_program.error_output().toStdString();
    const std::vector<std::string> sent = sent_visitors(m_marketplace);
    if (ending.moment == Moment::send_flight) {
        EXPECT_FALSE(sent.empty());
    }

    const KeptHistory kept = read_kept_history(m_program.history_path());
    EXPECT_EQ(kept.integrity, QStringLiteral("ok"));
    EXPECT_EQ(kept.sent_visitors, sent);
    // Idle or fetching, nothing was sent when the ending came: it waited for no send.
    if (ending.moment != Moment::send_flight) {
        EXPECT_FALSE(m_program.run_logs().contains(kAwaitingSend));
    }
}

// A send that stalls when the ending comes: the ending waits for its reply, which the log says,
// and the send is recorded.
TEST(ProgramEndingWithAStalledSend, SaysItWaitsForTheReplyAndRecordsTheSend)
{
    SimulatedMarketplace marketplace;
    load_demo_shop(marketplace.shop());
    ProbedProgram program(marketplace);
    ASSERT_TRUE(program.start(QStringLiteral("button")));
    ASSERT_TRUE(program.wait_for_line("logged-in", kLoginPatienceMs))
        << program.error_output().toStdString();
    marketplace.set_stall_duration(std::chrono::seconds(3));
    marketplace.set_path_fault(kSendPath, SimFault::stalled_response);
    ASSERT_TRUE(wait_for_request_to(marketplace, kSendPath, kLoginPatienceMs));

    ASSERT_TRUE(program.send_signal(SIGTERM));

    ASSERT_TRUE(program.wait_for_end(kEndingPatienceMs))
        << "the program did not end: " << program.error_output().toStdString();
    EXPECT_EQ(program.process().exitCode(), 0) << program.error_output().toStdString();
    EXPECT_TRUE(program.run_logs().contains(kAwaitingSend));
    const std::vector<std::string> sent = sent_visitors(marketplace);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(read_kept_history(program.history_path()).sent_visitors, sent);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ProgramEndingTest, ::testing::ValuesIn(all_cases()),
                         case_name);

// The login browser and the tray follow the window's first paint: an ending asked before it ends
// the program just as well, and the browser's profile is never opened.
TEST(ProgramEndingAtStart, EndsByItselfBeforeTheBrowserStarts)
{
    SimulatedMarketplace marketplace;
    ProbedProgram program(marketplace);
    ASSERT_TRUE(program.start(QStringLiteral("at-start")));

    ASSERT_TRUE(program.wait_for_end(kEndingPatienceMs))
        << "the program did not end: " << program.error_output().toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.error_output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(program.browser_profile_path()));
    EXPECT_EQ(read_kept_history(program.history_path()).integrity, QStringLiteral("ok"));
    EXPECT_TRUE(marketplace.requests().empty());
}

// SIGTERM while a box of ours waits on the seller: the ending closes it and ends at once, well
// within the time a send could take, and says nothing of a send it does not wait for.
class EndingWithABoxOpen : public ::testing::TestWithParam<const char*>
{
};

TEST_P(EndingWithABoxOpen, EndsByItselfWithoutWaitingOnTheBox)
{
    SimulatedMarketplace marketplace;
    load_demo_shop(marketplace.shop());
    ProbedProgram program(marketplace);
    ASSERT_TRUE(program.start(QStringLiteral("box-") + QString::fromUtf8(GetParam())));
    ASSERT_TRUE(program.wait_for_line("box-open", kLoginPatienceMs))
        << program.error_output().toStdString();

    ASSERT_TRUE(program.send_signal(SIGTERM));

    // Less than a send's exchange limit (90 s): an ending held by the box would outlast it.
    ASSERT_TRUE(program.wait_for_end(kEndingPatienceMs))
        << "the program did not end: " << program.error_output().toStdString();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.error_output().toStdString();
    EXPECT_EQ(read_kept_history(program.history_path()).integrity, QStringLiteral("ok"));
    const QString logged = program.run_logs();
    EXPECT_FALSE(logged.isEmpty());
    EXPECT_FALSE(logged.contains(QStringLiteral("等待发出中的优惠券的回复")))
        << logged.toStdString();
    for (const RecordedRequest& request : marketplace.requests())
        EXPECT_NE(request.path, kSendPath);
}

INSTANTIATE_TEST_SUITE_P(EachBox, EndingWithABoxOpen,
                         ::testing::Values("exit-question", "refusal", "create-coupon"),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != '-')
                                     name += *c;
                             return name;
                         });

} // namespace
