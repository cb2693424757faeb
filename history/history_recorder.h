#pragma once

#include "history/storage/history_writer.h"
#include "history/storage/send_history.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <vector>

class QTimer;
class RunLog;
struct SendRecord;

// Keeps the send history for the program: opens the history file at start-up, hands each row the
// send cycle shows to the history's writer thread, keeps the last `history_days` days, and says
// when the history is unavailable. A failed write never reaches the cycle: the writer holds the
// rows until the file takes them again, and the run log says once that it could not write and
// once that it caught up; a start after rows were lost says how many.
class HistoryRecorder final : public QObject, public SendHistory
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryRecorder)

  public:
    // What the seller should know of the history (from the opening on) goes into `log`, which must
    // outlive the recorder.
    HistoryRecorder(const QString& path, RunLog& log, QObject* parent = nullptr);

    // Takes constant time on the window thread; the row is written within a batch's delay.
    void record(const SendRecord& record) override;
    // Returns once every row recorded so far is in the file, or the file refused it again. Any
    // thread may call it.
    void flush() override;
    // The successful sends of `day`: those of earlier runs in the history file (with the sends
    // they left under way, until settled) and every one of this run, written yet or not, so that
    // a daily count is exact at any moment and holds while the history is unavailable.
    int successes_on(QDate day, const QString& shop) override;
    bool counts_earlier_runs() const override { return available(); }
    SettledSends settle_earlier_sends(
        const QString& shop,
        const std::function<bool(const QString& uv, const QString& coupon_id)>& served) override;
    // Writes every row recorded so far and ends the writer's thread; nothing recorded afterwards
    // is written. Any thread may call it, once the window thread records no more.
    void close();

    // Days of records kept; older ones are removed at start and once a day.
    int history_days() const { return m_history_days; }
    void set_history_days(int days);

    bool available() const { return m_unavailable_text.isEmpty(); }
    // Why the history is unavailable, for the seller; empty while it is available.
    const QString& unavailable_text() const { return m_unavailable_text; }
    // Why rows wait in memory instead of the file, for the seller; empty while the file takes
    // them.
    const QString& refusal() const { return m_refusal; }
    const QString& path() const { return m_path; }

  signals:
    // A row is handed over: the day's count of successes may have changed.
    void recorded();
    // A batch of rows is in the file, where the page can read them.
    void written();
    // The history became unavailable, or its file refused rows or took them again.
    void status_changed();

  private:
    void report_opening();
    void give_up(const QString& text);
    void refused(const QString& error);
    void caught_up(qint64 lost);
    // A line of the run log of its own, even in the middle of a cycle's open line.
    void log_line(const QString& text);
    // Removes what is older than the days kept, once a day.
    void keep_days();
    // The successes of `day` that earlier runs left in the file.
    int earlier_successes_on(QDate day, const QString& shop);

    QString m_path;
    RunLog& m_log;
    HistoryWriter m_writer;
    // Successful sends of this run from the moment they are recorded, by day and shop key; a send
    // an earlier run left under way and this run settled as failed counts -1 here.
    QHash<std::pair<QDate, QString>, int> m_successes_of_run;
    QHash<std::pair<QDate, QString>, int> m_earlier_successes;
    // The sends earlier runs left under way, not yet settled, oldest first.
    std::vector<SendRecord> m_unsettled;
    QString m_unavailable_text;
    QString m_refusal;
    int m_history_days;
    QDate m_kept_on;
    QTimer* m_day_check;
};

// Days of records kept unless the seller chose otherwise.
inline constexpr int kDefaultHistoryDays = 400;

// The history file in the per-user data folder.
QString history_file_path();
