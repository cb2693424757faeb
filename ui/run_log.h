#pragma once

#include "engine/local_clock.h"

#include <QString>
#include <cstddef>
#include <string>

class DailyLogFile;
class QPlainTextEdit;

// The run log: the program's only record of what it does. An entry stays open until an entry
// with `end_line` closes the line. Safe to call from any thread: each call is carried out on the
// window thread, one at a time, and the caller waits for it.
void append_log(const std::string& local_text = {}, bool end_line = false);
void append_log(const QString& text, bool end_line = false);

// An entry as a part of the program reports it, for the log to carry out.
struct RunLogEntry
{
    QString text;
    bool end_line = false;
    // Closes a line left open first, so that the entry begins a line of its own.
    bool own_line = false;
};
void append_log(const RunLogEntry& entry);

// The log as a local text, lines ended by "\r\n", counted in bytes from the program's start. Only
// the newest entries stay in memory (the daily log file has them all): what lies before them is
// left out.
std::size_t run_log_end();
std::string run_log_since(std::size_t position);

// ">>", the stamp of the current local time, then the message (which begins with "：").
QString stamped_log_text(const QString& message);

// 2015年1月30日9时5分7秒, 2015年1月30日14时, 2015年1月30日: the time part only as far as it is
// not zero.
QString date_time_text(const LocalDateTime& time);

// True once the last entry closed its line, false while a line is open.
bool log_line_closed();

// The main window hands its log box over; null detaches it. The box holds the newest lines only.
void attach_run_log(QPlainTextEdit* box);

// Every entry from now on also goes to `file`, which must outlive its use; null stops that.
void attach_log_file(DailyLogFile* file);
