/*
 * Checks that a second start under the same socket name hands over to the first, that a killed
 * holder's name can be claimed again, and how the name depends on its inputs. The first two need
 * real processes, so they start the probe program and follow it by the lines it prints. The name
 * test calls server_name_for() directly.
 */
#include "app/single_instance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The probe program started with a socket name of the test's own.
std::unique_ptr<QProcess> start_probe(const QString& server_name)
{
    // If a failed assertion leaves a test early, the QProcess destructor kills a probe that still
    // runs.
    auto probe = std::make_unique<QProcess>();
    probe->start(QStringLiteral(SINGLE_INSTANCE_PROBE), {server_name});
    return probe;
}

// The probe's next line of output; empty when none comes within ten seconds.
QByteArray next_line(QProcess& probe)
{
    // Data may arrive without a full line, so it waits again; the ten seconds apply to each wait.
    while (!probe.canReadLine()) {
        if (!probe.waitForReadyRead(10'000))
            return {};
    }
    return probe.readLine().trimmed();
}

class SingleInstanceTest : public ::testing::Test
{
  protected:
    QString server_name() const
    {
        // The temporary folder's path makes the name differ between tests, while repeated calls
        // within one test agree.
        return SingleInstance::server_name_for(QStringLiteral("tester"), {m_directory.path()});
    }

    QTemporaryDir m_directory;
};

TEST_F(SingleInstanceTest, SecondStartHandsOverAndTheFirstIsAskedToShowItsWindow)
{
    auto first = start_probe(server_name());
    // Reading "first" proves the claim is done. Without this wait the second probe could win the
    // name.
    ASSERT_EQ(next_line(*first), "first");
    auto second = start_probe(server_name());
    ASSERT_TRUE(second->waitForFinished(10'000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(second->readAllStandardOutput().trimmed(), "handed over");
    EXPECT_EQ(next_line(*first), "asked to show");
    EXPECT_TRUE(first->waitForFinished(10'000));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedProgramIsTakenOver)
{
    auto crashed = start_probe(server_name());
    ASSERT_EQ(next_line(*crashed), "first");
    crashed->kill(); // SIGKILL: the socket file stays behind
    ASSERT_TRUE(crashed->waitForFinished(10'000));

    // Takes the same name as the killed probe, so "first" shows that the leftover did not count as
    // a running program.
    auto next = start_probe(server_name());
    EXPECT_EQ(next_line(*next), "first");
    next->kill();
    next->waitForFinished(10'000);
}

TEST(SingleInstanceName, DependsOnTheUserAndEveryLocation)
{
    const QString base = SingleInstance::server_name_for(QStringLiteral("a"), {"/x", "/y"});
    // Each row is compared with base, the name for user "a" with "/x" and "/y". The first row
    // repeats those inputs and must match; the others change the user, change one location or drop
    // one, and must differ.
    const struct
    {
        QString user;
        QStringList locations;
        bool same;
    } cases[] = {
        {QStringLiteral("a"), {"/x", "/y"}, true},  {QStringLiteral("b"), {"/x", "/y"}, false},
        {QStringLiteral("a"), {"/x", "/z"}, false}, {QStringLiteral("a"), {"/z", "/y"}, false},
        {QStringLiteral("a"), {"/x"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingleInstance::server_name_for(c.user, c.locations) == base, c.same)
            << c.user.toStdString() << " " << c.locations.join(',').toStdString();
    EXPECT_TRUE(base.startsWith(QStringLiteral("qinghe-")));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
