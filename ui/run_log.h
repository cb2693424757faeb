#pragma once

#include "engine/local_clock.h"

#include <QPointer>
#include <QString>
#include <cstddef>
#include <mutex>
#include <string>

class DailyLogFile;
class QPlainTextEdit;

// An entry as a part of the program reports it, for the log to carry out.
struct RunLogEntry
{
    QString text;
    bool end_line = false;
    // Closes a line left open first, so that the entry begins a line of its own.
    bool own_line = false;
};

// The run log: the program's only record of what it does. An entry stays open until an entry
// with `end_line` closes the line. Start-up builds the one log and hands it to the parts that
// write into it; it outlives them.
class RunLog final
{
    Q_DISABLE_COPY_MOVE(RunLog)

  public:
    RunLog() = default;

    // Safe to call from any thread: each call is carried out on the window thread, one at a time,
    // and the caller waits for it.
    void append(const std::string& local_text = {}, bool end_line = false);
    void append(const QString& text, bool end_line = false);
    void append(const RunLogEntry& entry);

    // The log as a local text, lines ended by "\r\n", counted in bytes from the log's start. Only
    // the newest entries stay in memory (the daily log file has them all): what lies before them
    // is left out.
    std::size_t end() const;
    std::string since(std::size_t position) const;

    // True once the last entry closed its line, false while a line is open.
    bool line_closed() const { return m_line_closed; }
    // How many entries the log has taken: a writer that left its line open sees by it whether
    // anything else has written since.
    std::size_t entries() const { return m_entries; }

    // The main window's log box shows the log from now on; null detaches it. The box holds the
    // newest lines only.
    void attach_box(QPlainTextEdit* box);

    // Every entry from now on also goes to `file`, which must outlive its use; null stops that.
    void attach_file(DailyLogFile* file);

    // This is one shop's log: its entries go on to `program_log`, the log the seller sees, which
    // must outlive their use, and this log keeps none of them itself. There the shop's lines are
    // kept whole: a line of another source left open is closed first, and while the program log
    // names its sources, a line of the shop goes there once it is closed, with all its text.
    void forward_to(RunLog* program_log, const QString& source);
    // Whether each line of a shop's log begins with the shop's name here: the program holds
    // several shops.
    void name_sources(bool named);

  private:
    void append_on_window_thread(const std::string& local_text, bool end_line);
    void append_from(const QString& source, const std::string& local_text, bool end_line);

    mutable std::mutex m_lock;
    std::string m_text;
    std::size_t m_dropped = 0; // bytes of the log before `m_text`
    QPointer<QPlainTextEdit> m_box;
    DailyLogFile* m_file = nullptr;
    // Window thread only: entries are carried out there.
    bool m_line_closed = false;
    std::size_t m_entries = 0;
    // The source whose line is open; empty for this log's own entries.
    QString m_open_source;
    bool m_names_sources = false;
    RunLog* m_forward = nullptr;
    QString m_source;
    // A shop's open line, held back until it closes while the program log names the shops.
    std::string m_held;
};

// ">>", the stamp of the current local time, then the message (which begins with "：").
QString stamped_log_text(const QString& message);

// 2015年1月30日9时5分7秒, 2015年1月30日14时, 2015年1月30日: the time part only as far as it is
// not zero.
QString date_time_text(const LocalDateTime& time);
