#include "ui/run_log.h"

#include "ui/daily_log_file.h"
#include "ui/log_view_cap.h"
#include "ui/text_bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QThread>
#include <mutex>

namespace {

// The newest part of the log kept in memory: between this and twice as much.
constexpr std::size_t kKeptBytes = 256 * 1024;

struct RunLog
{
    std::mutex lock;
    std::string text;
    std::size_t dropped = 0; // bytes of the log before `text`
    QPointer<QPlainTextEdit> box;
    DailyLogFile* file = nullptr;
    // Window thread only: entries are carried out there.
    bool line_closed = false;
};

RunLog& run_log()
{
    static RunLog log;
    return log;
}

void append_on_window_thread(const std::string& local_text, bool end_line)
{
    RunLog& log = run_log();
    QPointer<QPlainTextEdit> box;
    DailyLogFile* file = nullptr;
    {
        std::lock_guard guard(log.lock);
        log.text += local_text;
        if (end_line)
            log.text += "\r\n";
        if (log.text.size() > 2 * kKeptBytes) {
            const std::size_t drop = log.text.size() - kKeptBytes;
            log.text.erase(0, drop);
            log.dropped += drop;
        }
        box = log.box;
        file = log.file;
    }
    log.line_closed = end_line;
    if (file)
        file->append(to_qstring(local_text), end_line);
    if (!box)
        return;
    QTextCursor cursor(box->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(to_qstring(local_text) + (end_line ? QStringLiteral("\n") : QString()));
    // Keep the newest lines in view.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

bool on_window_thread()
{
    const auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

bool log_line_closed()
{
    return run_log().line_closed;
}

void append_log(const std::string& local_text, bool end_line)
{
    if (on_window_thread()) {
        append_on_window_thread(local_text, end_line);
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [local_text, end_line] { append_on_window_thread(local_text, end_line); },
        Qt::BlockingQueuedConnection);
}

void append_log(const QString& text, bool end_line)
{
    append_log(to_local(text), end_line);
}

void append_log(const RunLogEntry& entry)
{
    if (entry.own_line && !log_line_closed())
        append_log(std::string(), true);
    // An entry of nothing but its own line only closes the line left open.
    if (!entry.text.isEmpty() || entry.end_line)
        append_log(entry.text, entry.end_line);
}

std::size_t run_log_end()
{
    RunLog& log = run_log();
    std::lock_guard guard(log.lock);
    return log.dropped + log.text.size();
}

std::string run_log_since(std::size_t position)
{
    RunLog& log = run_log();
    std::lock_guard guard(log.lock);
    return position <= log.dropped ? log.text : log.text.substr(position - log.dropped);
}

QString stamped_log_text(const QString& message)
{
    return QStringLiteral(">>") + date_time_text(local_now()) + message;
}

QString date_time_text(const LocalDateTime& time)
{
    QString text = QStringLiteral("%1年%2月%3日").arg(time.year).arg(time.month).arg(time.day);
    if (time.second != 0)
        text += QStringLiteral("%1时%2分%3秒").arg(time.hour).arg(time.minute).arg(time.second);
    else if (time.minute != 0)
        text += QStringLiteral("%1时%2分").arg(time.hour).arg(time.minute);
    else if (time.hour != 0)
        text += QStringLiteral("%1时").arg(time.hour);
    return text;
}

void attach_run_log(QPlainTextEdit* box)
{
    RunLog& log = run_log();
    std::lock_guard guard(log.lock);
    log.box = box;
    if (!box)
        return;
    cap_log_view(*box);
    box->setPlainText(to_qstring(log.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void attach_log_file(DailyLogFile* file)
{
    RunLog& log = run_log();
    std::lock_guard guard(log.lock);
    log.file = file;
}
