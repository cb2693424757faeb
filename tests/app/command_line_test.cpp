/*
 * Runs the built program in a child process with one command-line option at a time and checks its
 * exit code and output. Each test takes its variables from without_display(), hands them to
 * run_program() and checks the Outcome it gets back. The tests share no state, so their order does
 * not matter.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Outcome
{
    // Stays -1 when the program did not start, crashed or ran out of time, so a check for 0 or 1
    // fails.
    int exit_code = -1;
    QString output;
    QString errors;
};

// The built program with `arguments`, in an environment without any display: what it printed and
// its exit code.
Outcome run_program(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QINGHE_PROGRAM), arguments);
    Outcome outcome;
    // A program that never started also gives false here. After a timeout the QProcess destructor
    // kills the child on return.
    if (!program.waitForFinished(60'000) || program.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exit_code = program.exitCode();
    outcome.output = QString::fromUtf8(program.readAllStandardOutput());
    outcome.errors = QString::fromUtf8(program.readAllStandardError());
    return outcome;
}

QProcessEnvironment without_display()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as "offscreen" would let a windowed start succeed, hiding
    // an option that is handled too late.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

TEST(CommandLine, VersionIsPrintedWithoutADisplay)
{
    for (const char* option : {"--version", "-v"}) {
        SCOPED_TRACE(option);
        const Outcome outcome = run_program({QString::fromLatin1(option)}, without_display());
        EXPECT_EQ(outcome.exit_code, 0) << outcome.errors.toStdString();
        // The whole output is compared, so one additional line fails the test.
        EXPECT_EQ(outcome.output, QStringLiteral("qinghe " QINGHE_VERSION "\n"));
    }
}

TEST(CommandLine, HelpListsTheOptionsWithoutADisplay)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const Outcome outcome = run_program({QString::fromLatin1(option)}, without_display());
        EXPECT_EQ(outcome.exit_code, 0) << outcome.errors.toStdString();
        EXPECT_TRUE(outcome.output.contains(QStringLiteral(QINGHE_PROGRAM)));
        for (const char* listed : {"--help", "--version", "--minimized"})
            EXPECT_TRUE(outcome.output.contains(QString::fromLatin1(listed))) << listed;
    }
}

TEST(CommandLine, AnUnknownOptionIsNamedAndEndsTheStart)
{
    QProcessEnvironment environment = without_display();
    // With a platform that needs no display, a missing screen cannot be what ends the program.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Outcome outcome = run_program({QStringLiteral("--no-such-option")}, environment);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("no-such-option")))
        << outcome.errors.toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
