#pragma once

#include "history/storage/history_store.h"
#include "history/storage/send_history.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>

struct SendRecord;

// Keeps the send history for the program: opens the history file at start-up, writes each row
// the send cycle shows, and says when the history is unavailable. A failed write never reaches
// the cycle: the run log says so once and nothing more is written in this run.
class HistoryRecorder final : public QObject, public SendHistory
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryRecorder)

  public:
    explicit HistoryRecorder(const QString& path, QObject* parent = nullptr);

    void record(const SendRecord& record) override;
    // The successful sends of `day`: those in the history file and those of this run that could
    // not be written to it, so that a daily count holds while the history is unavailable.
    int successes_on(QDate day) override;

    bool available() const { return m_available; }
    // Why the history is unavailable, for the seller; empty while it is available.
    const QString& unavailable_text() const { return m_unavailable_text; }
    const QString& path() const { return m_store.path(); }

  signals:
    void recorded();
    void became_unavailable();

  private:
    void give_up(const QString& text);

    HistoryStore m_store;
    bool m_available = false;
    // Successful sends that were not written, by day.
    QHash<QDate, int> m_unrecorded_successes;
    QString m_unavailable_text;
};

// The history file in the per-user data folder.
QString history_file_path();
