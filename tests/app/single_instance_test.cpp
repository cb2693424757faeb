#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// The probe started as the program names its socket, with its settings and data in `home` and
// with `runtime` as XDG_RUNTIME_DIR (none when empty), as outside a desktop session.
[[maybe_unused]] std::unique_ptr<QProcess> start_program_probe(const QString& home,
                                                               const QString& runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    auto probe = std::make_unique<QProcess>();
    probe->setProcessEnvironment(environment);
    probe->start(QStringLiteral(SINGLE_INSTANCE_PROBE), {});
    return probe;
}

[[maybe_unused]] QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

#ifndef _WIN32
struct stat status_of(const QString& path)
{
    struct stat status = {};
    EXPECT_EQ(::lstat(native(path).constData(), &status), 0) << path.toStdString();
    return status;
}
#endif

// The sockets named as the program names them in `folder`.
[[maybe_unused]] QStringList sockets_in(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("qinghe-*")}, QDir::System);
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

    auto next = start_probe(server_name());
    EXPECT_EQ(next_line(*next), "first");
    next->kill();
    next->waitForFinished(10'000);
}

// Where the socket lies and who may reach it is the system's business on Windows (a named pipe of
// the user's alone); these cases are the POSIX folders'.
#ifndef _WIN32
// Where the program's socket lies: in the session's folder where it is the user's alone, else in
// the user's own folder beside the data, made or mended to be the user's alone.
struct SocketFolderCase
{
    const char* name;
    mode_t session_mode; // of the XDG_RUNTIME_DIR folder; 0: outside a desktop session
    mode_t own_mode;     // of the own folder left by an earlier start; 0: none yet
    bool in_session;     // where the socket is expected
};

void PrintTo(const SocketFolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class SocketFolderTest : public ::testing::TestWithParam<SocketFolderCase>
{
  protected:
    QString session_folder() const { return m_home.filePath(QStringLiteral("session")); }
    QString own_folder() const { return m_home.filePath(QStringLiteral("data/qinghe/qinghe/run")); }

    QTemporaryDir m_home;
};

TEST_P(SocketFolderTest, TheSocketIsTheUsersAloneAndASecondStartHandsOver)
{
    const SocketFolderCase& c = GetParam();
    QString session;
    if (c.session_mode != 0) {
        session = session_folder();
        ASSERT_TRUE(QDir().mkpath(session));
        ASSERT_EQ(::chmod(native(session).constData(), c.session_mode), 0);
    }
    if (c.own_mode != 0) {
        ASSERT_TRUE(QDir().mkpath(own_folder()));
        ASSERT_EQ(::chmod(native(own_folder()).constData(), c.own_mode), 0);
    }

    auto first = start_program_probe(m_home.path(), session);
    ASSERT_EQ(next_line(*first), "first");
    const QString folder = c.in_session ? session : own_folder();
    EXPECT_EQ(sockets_in(folder).size(), 1) << folder.toStdString();
    if (!c.in_session && !session.isEmpty()) {
        EXPECT_TRUE(sockets_in(session).isEmpty());
    }
    const struct stat status = status_of(folder);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QLatin1Char('/') +
                                   QFileInfo(sockets_in(folder).value(0)).fileName()));

    auto second = start_program_probe(m_home.path(), session);
    ASSERT_TRUE(second->waitForFinished(10'000));
    EXPECT_EQ(second->readAllStandardOutput().trimmed(), "handed over");
    EXPECT_EQ(next_line(*first), "asked to show");
    EXPECT_TRUE(first->waitForFinished(10'000));
}

INSTANTIATE_TEST_SUITE_P(
    WithAndWithoutASession, SocketFolderTest,
    ::testing::Values(SocketFolderCase{"in_the_session_folder", 0700, 0, true},
                      SocketFolderCase{"outside_a_session_made_private", 0, 0, false},
                      SocketFolderCase{"outside_a_session_mended", 0, 0755, false},
                      SocketFolderCase{"session_folder_open_to_others", 0755, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder of another user where the program's own should be is not used: the program runs
// alone rather than answer to, or wait on, a socket that user could make.
TEST(SocketFolderOfAnotherUser, IsRefusedAndTheProgramRunsAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    QTemporaryDir home;
    const QString own = home.filePath(QStringLiteral("data/qinghe/qinghe/run"));
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(::chmod(native(own).constData(), 0700), 0);
    ASSERT_EQ(::chown(native(own).constData(), 65534, 65534), 0);

    auto first = start_program_probe(home.path(), QString());
    ASSERT_EQ(next_line(*first), "first");
    EXPECT_TRUE(sockets_in(own).isEmpty());
    EXPECT_EQ(status_of(own).st_uid, 65534u);
    auto second = start_program_probe(home.path(), QString());
    EXPECT_EQ(next_line(*second), "first");
    first->kill();
    second->kill();
    first->waitForFinished(10'000);
    second->waitForFinished(10'000);
}
#endif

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
