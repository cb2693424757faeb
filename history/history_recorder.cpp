#include "history/history_recorder.h"

#include "history/storage/send_record.h"
#include "ui/run_log.h"

#include <QDir>
#include <QStandardPaths>

HistoryRecorder::HistoryRecorder(const QString& path, QObject* parent)
    : QObject(parent), m_store(path, QStringLiteral("history_writer"))
{
    m_available = m_store.is_open();
    switch (m_store.opening()) {
    case HistoryStore::Opening::Opened:
        break;
    case HistoryStore::Opening::Recreated:
        append_log(
            stamped_log_text(
                QStringLiteral("：发券记录文件无法使用（%1），已移至 %2，并新建记录文件。")
                    .arg(m_store.error(), QDir::toNativeSeparators(m_store.moved_aside_to()))),
            true);
        break;
    case HistoryStore::Opening::NewerVersion:
        give_up(QStringLiteral("发券记录文件 %1 来自更新版本的程序，已原样保留；本次不记录发券。")
                    .arg(QDir::toNativeSeparators(path)));
        break;
    case HistoryStore::Opening::Failed:
        give_up(QStringLiteral("发券记录文件 %1 无法打开（%2）；本次不记录发券。")
                    .arg(QDir::toNativeSeparators(path), m_store.error()));
        break;
    }
}

void HistoryRecorder::record(const SendRecord& record)
{
    if (m_available && m_store.append(record)) {
        emit recorded();
        return;
    }
    if (record.outcome == kOutcomeSucceeded)
        ++m_unrecorded_successes[QDate::fromString(record.time.left(10), Qt::ISODate)];
    if (!m_available)
        return;
    give_up(QStringLiteral("发券记录无法写入（%1）；本次运行不再记录，发券照常进行。")
                .arg(m_store.error()));
}

int HistoryRecorder::successes_on(QDate day)
{
    // Read even after a failed write: what the file holds still counts.
    return m_store.successes_on(day).value_or(0) + m_unrecorded_successes.value(day);
}

void HistoryRecorder::give_up(const QString& text)
{
    m_available = false;
    m_unavailable_text = text;
    // On a line of its own, even in the middle of a cycle's open line.
    if (!log_line_closed())
        append_log(std::string(), true);
    append_log(stamped_log_text(QStringLiteral("：") + text), true);
    emit became_unavailable();
}

QString history_file_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/history.sqlite");
}
