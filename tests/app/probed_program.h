#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SimulatedMarketplace;

// The program with a script inside that plays the seller (the ending probe), in a process of its
// own against a simulated marketplace, with its settings and data in a temporary home: the
// settings point it at the marketplace before it starts.
class ProbedProgram final
{
  public:
    // `program` is the ending probe unless another is named, such as the program itself.
    explicit ProbedProgram(const SimulatedMarketplace& marketplace, QString program = {});
    // Kills a program that is still running.
    ~ProbedProgram();
    ProbedProgram(const ProbedProgram&) = delete;
    ProbedProgram& operator=(const ProbedProgram&) = delete;

    // `probe_ending` is how a line "end" ends it: "button", "close" or "tray"; "at-start" ends it
    // as its window is shown.
    bool start(const QString& probe_ending);
    // Reads the program's output until it says `line`; false when it ended or took too long.
    bool wait_for_line(const QByteArray& line, int patience_ms);
    // The seller's ending, as the probe was started for.
    void ask_to_end();
    bool send_signal(int signal_number);
    bool wait_for_end(int patience_ms);

    const QProcess& process() const { return m_process; }
    QString history_path() const;
    // The settings file the program reads at its start.
    QString settings_path() const;
    // Where the login browser keeps its profile, once it has started.
    QString browser_profile_path() const;
    // What the program wrote to its standard error, kept in its home.
    QString error_output() const;
    // Every daily run log file the program wrote, as one text, oldest first.
    QString run_logs() const;

  private:
    QString m_program;
    QTemporaryDir m_home;
    QProcess m_process;
};
