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
#include <utility>

namespace {

// The newest part of the log kept in memory: between this and twice as much.
constexpr std::size_t kKeptBytes = 256 * 1024;

bool on_window_thread()
{
    const auto* app = QCoreApplication::instance();
    // Without an application object there is no window thread to hand an entry to, so the calling
    // thread writes it itself.
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

void RunLog::append_on_window_thread(const std::string& local_text, bool end_line)
{
    ++m_entries;
    if (m_forward) {
        m_line_closed = end_line;
        // Shops write side by side while the program log names them: a shop's line goes there
        // only once it is whole, so that no other shop's text comes between its step and the
        // step's outcome. A line begun so ends so, even if the shops became one meanwhile.
        if (!m_forward->m_names_sources && m_held.empty()) {
            m_forward->append_from(m_source, local_text, end_line);
            return;
        }
        m_held += local_text;
        if (end_line)
            m_forward->append_from(m_source, std::exchange(m_held, {}), true);
        return;
    }
    m_open_source.clear();
    QPointer<QPlainTextEdit> box;
    DailyLogFile* file = nullptr;
    {
        std::lock_guard guard(m_lock);
        m_text += local_text;
        if (end_line)
            m_text += "\r\n";
        if (m_text.size() > 2 * kKeptBytes) {
            const std::size_t drop = m_text.size() - kKeptBytes;
            m_text.erase(0, drop);
            m_dropped += drop;
        }
        box = m_box;
        file = m_file;
    }
    m_line_closed = end_line;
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

void RunLog::append(const std::string& local_text, bool end_line)
{
    if (on_window_thread()) {
        append_on_window_thread(local_text, end_line);
        return;
    }
    // Blocking from the window thread itself would deadlock, which the test above rules out. The
    // window thread must likewise not be waiting for the caller.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, local_text, end_line] { append_on_window_thread(local_text, end_line); },
        Qt::BlockingQueuedConnection);
}

void RunLog::append(const QString& text, bool end_line)
{
    append(to_local(text), end_line);
}

void RunLog::append(const RunLogEntry& entry)
{
    if (entry.own_line && !line_closed())
        append(std::string(), true);
    // An entry of nothing but its own line only closes the line left open.
    if (!entry.text.isEmpty() || entry.end_line)
        append(entry.text, entry.end_line);
}

void RunLog::append_from(const QString& source, const std::string& local_text, bool end_line)
{
    // With names on, A's open "x" followed by B's "y" closes A's line and writes "【B】y"; a further
    // entry from B on that open line is added without the name.
    const bool continues = !m_line_closed && m_open_source == source;
    // Only closes its line, which another source's entry has closed already.
    if (local_text.empty() && !continues)
        return;
    if (!m_line_closed && !continues)
        append_on_window_thread({}, true);
    std::string text = local_text;
    if (!continues && m_names_sources && !source.isEmpty())
        text.insert(0, to_local(QStringLiteral("【%1】").arg(source)));
    append_on_window_thread(text, end_line);
    m_open_source = source;
}

void RunLog::forward_to(RunLog* program_log, const QString& source)
{
    m_forward = program_log;
    m_source = source;
}

void RunLog::name_sources(bool named)
{
    m_names_sources = named;
}

std::size_t RunLog::end() const
{
    std::lock_guard guard(m_lock);
    return m_dropped + m_text.size();
}

std::string RunLog::since(std::size_t position) const
{
    std::lock_guard guard(m_lock);
    // A position in the dropped part gives all that is kept. With 100 bytes dropped, position 130
    // starts at offset 30 of m_text. The position must not exceed end(), as substr throws beyond
    // the text's size.
    return position <= m_dropped ? m_text : m_text.substr(position - m_dropped);
}

void RunLog::attach_box(QPlainTextEdit* box)
{
    std::lock_guard guard(m_lock);
    m_box = box;
    if (!box)
        return;
    cap_log_view(*box);
    box->setPlainText(to_qstring(m_text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void RunLog::attach_file(DailyLogFile* file)
{
    std::lock_guard guard(m_lock);
    m_file = file;
}

QString stamped_log_text(const QString& message)
{
    return QStringLiteral(">>") + date_time_text(local_now()) + message;
}

QString date_time_text(const LocalDateTime& time)
{
    QString text = QStringLiteral("%1年%2月%3日").arg(time.year).arg(time.month).arg(time.day);
    // A nonzero second brings in the hour and minute even if they are zero: 14:00:05 gives
    // "14时0分5秒".
    if (time.second != 0)
        text += QStringLiteral("%1时%2分%3秒").arg(time.hour).arg(time.minute).arg(time.second);
    else if (time.minute != 0)
        text += QStringLiteral("%1时%2分").arg(time.hour).arg(time.minute);
    else if (time.hour != 0)
        text += QStringLiteral("%1时").arg(time.hour);
    return text;
}
