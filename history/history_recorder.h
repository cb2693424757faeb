#pragma once

#include "history/storage/history_writer.h"
#include "history/storage/send_history.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>

struct SendRecord;

// Keeps the send history for the program: opens the history file at start-up, hands each row the
// send cycle shows to the history's writer thread, keeps the last `history_days` days, and says
// when the history is unavailable. A failed write never reaches the cycle: the run log says so
// once and nothing more is written in this run.
class QTimer;

class HistoryRecorder final : public QObject, public SendHistory
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryRecorder)

  public:
    explicit HistoryRecorder(const QString& path, QObject* parent = nullptr);

    // Takes constant time on the window thread; the row is written within a batch's delay.
    void record(const SendRecord& record) override;
    // The successful sends of `day`: those of earlier runs in the history file and every one of
    // this run, written yet or not, so that a daily count is exact at any moment and holds while
    // the history is unavailable.
    int successes_on(QDate day) override;
    // Returns once every row recorded so far is in the file (or given up).
    void flush();
    // Writes every row recorded so far and ends the writer's thread; nothing recorded afterwards
    // is written. Any thread may call it, once the window thread records no more.
    void close();

    // Days of records kept; older ones are removed at start and once a day.
    int history_days() const { return m_history_days; }
    void set_history_days(int days);

    bool available() const { return m_unavailable_text.isEmpty(); }
    // Why the history is unavailable, for the seller; empty while it is available.
    const QString& unavailable_text() const { return m_unavailable_text; }
    const QString& path() const { return m_path; }

  signals:
    void recorded();
    void became_unavailable();

  private:
    void report_opening();
    void give_up(const QString& text);
    // Removes what is older than the days kept, once a day.
    void keep_days();
    // The successes of `day` that earlier runs left in the file.
    int earlier_successes_on(QDate day);

    QString m_path;
    HistoryWriter m_writer;
    // Successful sends of this run, by day, from the moment they are recorded.
    QHash<QDate, int> m_successes_of_run;
    QHash<QDate, int> m_earlier_successes;
    QString m_unavailable_text;
    int m_history_days;
    QDate m_kept_on;
    QTimer* m_day_check;
};

// Days of records kept unless the seller chose otherwise.
inline constexpr int kDefaultHistoryDays = 400;

// The history file in the per-user data folder.
QString history_file_path();
