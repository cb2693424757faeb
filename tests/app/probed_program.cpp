#include "tests/app/probed_program.h"

#include "simulator/simulated_marketplace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <csignal>
#include <unistd.h>

ProbedProgram::ProbedProgram(const SimulatedMarketplace& marketplace, QString program)
    : m_program(program.isEmpty() ? QStringLiteral(ENDING_PROBE) : std::move(program))
{
    const QString config = m_home.filePath(QStringLiteral("config/qinghe"));
    // QFile does not create missing folders, so the path has to exist before the settings are
    // opened.
    QDir().mkpath(config);
    QFile settings(config + QStringLiteral("/qinghe.ini"));
    // Both %1 marks are replaced by the one base address. The file is closed when the constructor
    // returns, so its content is on disk before start().
    if (settings.open(QIODevice::WriteOnly))
        settings.write(QStringLiteral("[General]\ntraffic_service_base=%1\n"
                                      "seller_admin_url=%1/seller_admin.htm\n"
                                      "cookie_domain=127.0.0.1\nfqpl=1\n")
                           .arg(QString::fromStdString(marketplace.base_url()))
                           .toUtf8());
}

ProbedProgram::~ProbedProgram()
{
    // The process must be gone before m_home is destroyed, since that removes the folder the
    // program writes to.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ProbedProgram::start(const QString& probe_ending)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QINGHE_PROBE_ENDING"), probe_ending);
    // The login browser draws its pages only on a real display, with no GPU, and without its
    // sandbox when run as root.
    if (environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--disable-gpu"));
    if (geteuid() == 0)
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    m_process.setProcessEnvironment(environment);
    // A file cannot fill up like an unread pipe and block the program, and it can still be read
    // after the end.
    m_process.setStandardErrorFile(m_home.filePath(QStringLiteral("stderr.txt")));
    m_process.start(m_program, {});
    return m_process.waitForStarted(10000);
}

bool ProbedProgram::wait_for_line(const QByteArray& line, int patience_ms)
{
    const QDeadlineTimer deadline(patience_ms);
    while (!deadline.hasExpired()) {
        // Lines that do not match are dropped, so waits must follow the order of printing:
        // "logged-in" before "cycle-done". Draining comes before the state check, so a line
        // printed just before the exit still counts.
        while (m_process.canReadLine())
            if (m_process.readLine().trimmed() == line)
                return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(50);
    }
    return false;
}

void ProbedProgram::ask_to_end()
{
    m_process.write("end\n");
    // Without an event loop, write() only buffers; this call pushes the line into the pipe.
    m_process.waitForBytesWritten(1000);
}

bool ProbedProgram::send_signal(int signal_number)
{
    // Call this only while the program runs: processId() is 0 otherwise, and kill() with 0 signals
    // the caller's own process group.
    return ::kill(static_cast<pid_t>(m_process.processId()), signal_number) == 0;
}

bool ProbedProgram::wait_for_end(int patience_ms)
{
    return m_process.waitForFinished(patience_ms);
}

QString ProbedProgram::history_path() const
{
    // "data" is the folder that start() passes as XDG_DATA_HOME; the two must change together.
    return m_home.filePath(QStringLiteral("data/qinghe/qinghe/history.sqlite"));
}

QString ProbedProgram::run_logs() const
{
    const QDir logs(m_home.filePath(QStringLiteral("data/qinghe/qinghe/logs")));
    QString text;
    for (const QString& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

QString ProbedProgram::settings_path() const
{
    return m_home.filePath(QStringLiteral("config/qinghe/qinghe.ini"));
}

QString ProbedProgram::browser_profile_path() const
{
    return m_home.filePath(QStringLiteral("data/qinghe/qinghe/browser"));
}

QString ProbedProgram::error_output() const
{
    QFile errors(m_home.filePath(QStringLiteral("stderr.txt")));
    return errors.open(QIODevice::ReadOnly) ? QString::fromUtf8(errors.readAll()) : QString();
}
