/*
 * Passes each send to a writer that stores it on its own thread, and counts a day's successes
 * without waiting for that writing. The count is the sum of what earlier runs left in the file,
 * read once per day and shop and then remembered, and what this run has added in memory. The
 * writer's reports come back as queued calls and turn into run log lines and signals. Sends an
 * earlier run left under way are settled shop by shop, which corrects the same sum.
 */
#include "history/history_recorder.h"

#include "history/history_settings.h"
#include "history/storage/history_reader.h"
#include "history/storage/record_time.h"
#include "history/storage/send_record.h"
#include "ui/run_log.h"

#include <QDir>
#include <QStandardPaths>
#include <QTimer>

namespace {

// How often the recorder looks whether a new day has begun.
constexpr int kDayCheckMs = 60 * 1000;

} // namespace

HistoryRecorder::HistoryRecorder(const QString& path, RunLog& log, QObject* parent)
    : QObject(parent), m_path(path), m_log(log),
      // The writer tells on its own thread; the recorder hears of it on its own.
      m_writer(path, {[this](const QString& error) {
                          // Queued with the recorder as context, the call waits for the event loop
                          // of the recorder's thread, so it finds the later members constructed
                          // even if the writer reports while the constructor still runs. Qt drops
                          // the call if the recorder is gone by then.
                          QMetaObject::invokeMethod(
                              this, [this, error] { refused(error); }, Qt::QueuedConnection);
                      },
                      [this](qint64 lost) {
                          QMetaObject::invokeMethod(
                              this, [this, lost] { caught_up(lost); }, Qt::QueuedConnection);
                      },
                      [this] {
                          QMetaObject::invokeMethod(
                              this, [this] { emit written(); }, Qt::QueuedConnection);
                      }}),
      m_unsettled(m_writer.opened().under_way), m_history_days(read_history_days()),
      m_day_check(new QTimer(this))
{
    // The opening is reported first because it decides available(), which keep_days() checks
    // before it asks for old records to be removed.
    report_opening();
    keep_days();
    connect(m_day_check, &QTimer::timeout, this, &HistoryRecorder::keep_days);
    m_day_check->start(kDayCheckMs);
}

void HistoryRecorder::report_opening()
{
    const HistoryWriter::Opened& opened = m_writer.opened();
    if (opened.lost_before > 0)
        log_line(QStringLiteral("上次运行中有 %1 条发券记录未能写入记录文件，已丢失。")
                     .arg(opened.lost_before));
    // Opened and Recreated leave the history available. The other two cases set the unavailable
    // text, which nothing clears again in this run.
    switch (opened.opening) {
    case HistoryStore::Opening::Opened:
        break;
    case HistoryStore::Opening::Recreated:
        log_line(QStringLiteral("发券记录文件无法使用（%1），已移至 %2，并新建记录文件。")
                     .arg(opened.error, QDir::toNativeSeparators(opened.moved_aside_to)));
        break;
    case HistoryStore::Opening::NewerVersion:
        give_up(QStringLiteral("发券记录文件 %1 来自更新版本的程序，已原样保留；本次不记录发券。")
                    .arg(QDir::toNativeSeparators(m_path)));
        break;
    case HistoryStore::Opening::Failed:
        give_up(QStringLiteral("发券记录文件 %1 无法打开（%2）；本次不记录发券。")
                    .arg(QDir::toNativeSeparators(m_path), opened.error));
        break;
    }
}

void HistoryRecorder::record(const SendRecord& record)
{
    // Counted before the check below, so the day's count goes on even when no row can be stored.
    if (record.outcome == SendOutcome::succeeded)
        ++m_successes_of_run[{record_day(record.time), record.shop}];
    if (!available())
        return;
    m_writer.hand_over(record);
    emit recorded();
}

void HistoryRecorder::flush()
{
    m_writer.flush();
}

int HistoryRecorder::successes_on(QDate day, const QString& shop)
{
    return earlier_successes_on(day, shop) + m_successes_of_run.value({day, shop});
}

SettledSends HistoryRecorder::settle_earlier_sends(
    const QString& shop,
    const std::function<bool(const QString& uv, const QString& coupon_id)>& served)
{
    SettledSends settled;
    std::erase_if(m_unsettled, [&](const SendRecord& left) {
        if (left.shop != shop)
            return false;
        const QDate day = record_day(left.time);
        // The file's count of that day, read before the settled record is written, holds the
        // send as a success while it is under way.
        earlier_successes_on(day, shop);
        SendRecord done = left;
        if (served(left.visitor_uv, left.coupon_id)) {
            done.outcome = SendOutcome::succeeded;
            done.reply = QStringLiteral("重启后确认：买家已领取");
            ++settled.succeeded;
        } else {
            done.outcome = SendOutcome::failed;
            done.reply = QStringLiteral("重启后未能确认发放");
            // The file's count took this send for a success, so a failure takes it back: 5 in the
            // file and -1 here give 4. Had the file been read after the settled row was written,
            // it could already say 4, and the sum would be 3. A confirmed send needs no change, as
            // it is in the 5 already.
            --m_successes_of_run[{day, shop}];
            ++settled.failed;
        }
        if (available())
            m_writer.hand_over(done);
        // Settled sends leave the list even when the history is unavailable, so a second call for
        // the shop does not count them again.
        return true;
    });
    if (settled.succeeded + settled.failed > 0)
        emit recorded();
    return settled;
}

int HistoryRecorder::earlier_successes_on(QDate day, const QString& shop)
{
    const auto known = m_earlier_successes.constFind({day, shop});
    if (known != m_earlier_successes.constEnd())
        return *known;
    // Earlier runs' records never change, so one reading per day holds for the whole run. Read
    // even after a failed write: what the file holds still counts.
    const int count = m_writer.is_open()
                          ? HistoryReader(m_path, QStringLiteral("history_budget"))
                                .successes_on(day, shop, m_writer.opened().first_new_id)
                          : 0;
    // Remembered for the run, a count of 0 included, so repeated questions about a day do not open
    // the file again.
    m_earlier_successes.insert({day, shop}, count);
    return count;
}

void HistoryRecorder::close()
{
    m_writer.close();
}

void HistoryRecorder::set_history_days(int days)
{
    m_history_days = days;
    write_history_days(days);
    // Forgetting the day of the last removal lets the new number take effect at once; otherwise
    // keep_days() would return early until tomorrow.
    m_kept_on = {};
    keep_days();
}

void HistoryRecorder::keep_days()
{
    const QDate today = local_today();
    if (today == m_kept_on || !available())
        return;
    m_kept_on = today;
    // Today is one of the days kept, hence the 1: with 400 days the first day kept is 399 days
    // back, and with 1 day it is today itself.
    m_writer.remove_before(today.addDays(1 - m_history_days));
}

void HistoryRecorder::give_up(const QString& text)
{
    // The first reason stands, and it is logged and signalled once.
    if (!available())
        return;
    m_unavailable_text = text;
    log_line(text);
    emit status_changed();
}

void HistoryRecorder::refused(const QString& error)
{
    // Only the refusal text is set: available() stays true, so record() goes on handing rows to
    // the writer, which holds them meanwhile.
    m_refusal = error;
    log_line(QStringLiteral("发券记录暂时无法写入（%1）；记录先留在内存中（最多 %2 条），"
                            "可以写入时补写，发券照常进行。")
                 .arg(error)
                 .arg(HistoryWriter::kHeldRows));
    emit status_changed();
}

void HistoryRecorder::caught_up(qint64 lost)
{
    m_refusal.clear();
    if (lost == 0)
        log_line(QStringLiteral("发券记录已恢复写入，留在内存中的记录已全部补写。"));
    else
        log_line(QStringLiteral("发券记录已恢复写入，留在内存中的记录已补写；超出上限的 %1 条记录"
                                "未能保留，已丢失。")
                     .arg(lost));
    emit status_changed();
}

void HistoryRecorder::log_line(const QString& text)
{
    m_log.append(RunLogEntry{stamped_log_text(QStringLiteral("：") + text), true, true});
}

QString history_file_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/history.sqlite");
}
