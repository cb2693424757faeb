#pragma once

#include "history/storage/history_schema.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <optional>
#include <vector>

class QSqlDatabase;

struct SendRecord;

// The send history's database file: one SQLite file (WAL journal, every batch synced as it is
// committed) with a versioned schema (history_schema.h). Opening it starts a new file where none
// is, brings a file of an older program up to date keeping its records, moves a file that is not a
// usable database aside and starts anew, and leaves a file of a newer program untouched. A
// connection belongs to the thread that opened it.
class HistoryStore final
{
  public:
    enum class Opening
    {
        Opened,
        // The old file could not be used; it was moved aside and a new one started.
        Recreated,
        // The file comes from a newer program; it was left as it was and nothing is recorded.
        NewerVersion,
        // Neither the file nor a new one could be opened.
        Failed,
    };

    // Opens `path` on a connection of its own, named `connection_name`.
    HistoryStore(const QString& path, const QString& connection_name);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    Opening opening() const { return m_opening; }
    // Whether an opening left a file to use.
    static bool usable(Opening opening)
    {
        return opening == Opening::Opened || opening == Opening::Recreated;
    }
    bool is_open() const { return usable(m_opening); }
    // Where the unusable file went, after Recreated.
    const QString& moved_aside_to() const { return m_moved_aside_to; }
    // The last error: why opening or writing failed.
    const QString& error() const { return m_error; }
    const QString& path() const { return m_path; }
    const QString& connection_name() const { return m_connection_name; }

    // Writes one record and commits it; false (and error()) when it could not be written.
    bool append(const SendRecord& record);
    // Writes the records in one transaction, all or none. A record where a send went out is always
    // a record of its own, unless it completes one under way (SendRecord::sent), which then takes
    // its outcome and reply; one where nothing was sent, when the same visitor already has a
    // record of the same shop, account, coupon and outcome that day, counts there again (count
    // and last_seen) instead.
    bool append_batch(const std::vector<SendRecord>& records);
    // The records of sends still under way, oldest first: those a program that ended without
    // their reply left. Asked once as the file is opened, before any batch: from then on a record
    // of one of them where the send went out completes it.
    std::vector<SendRecord> sends_under_way();
    // The id the next new record gets: records of earlier runs lie below it.
    std::optional<qint64> next_record_id();
    // Removes the records of the days before `first_kept_day` and gives the freed space back to
    // the file system.
    bool remove_before(QDate first_kept_day);

  private:
    enum class Attempt
    {
        Usable,
        Unusable,
        Newer,
    };
    Attempt try_open();
    Attempt prepare_connection();
    bool create_or_upgrade(QSqlDatabase& db, int version);
    // The statements of one batch's transaction.
    struct BatchStatements
    {
        QSqlQuery seen_again;
        QSqlQuery complete_known;
        QSqlQuery insert;
        QSqlQuery add_text;
        QSqlQuery find_text;
    };
    bool write(BatchStatements& statements, const SendRecord& record);
    // The id of `text` in the file's texts, added when it is new.
    std::optional<qint64> text_id(BatchStatements& statements, const QString& text);
    void rollback(QSqlDatabase& db);
    std::optional<int> single_number(const QSqlDatabase& db, const QString& statement);
    void close();
    bool move_aside();

    QString m_path;
    QString m_connection_name;
    Opening m_opening = Opening::Failed;
    QString m_moved_aside_to;
    QString m_error;
    // Ids of texts known to be in the file, as of the last committed batch.
    QHash<QString, qint64> m_text_ids;
    // The ids of the records of sends under way, by shop, coupon and visitor (under_way_key), as of
    // the last committed batch: those the file held when it was opened and those written since.
    // Each send's reply completes its own record by its id, without a search of the records.
    QHash<QString, qint64> m_sends_under_way;
};
