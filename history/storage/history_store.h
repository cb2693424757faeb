#pragma once

#include <QDate>
#include <QString>
#include <optional>

class QSqlDatabase;

struct SendRecord;

// The send history's database file: one SQLite file (WAL journal, every row synced as it is
// written) with a versioned schema. Opening it starts a new file where none is, moves a file that
// is not a usable database aside and starts anew, and leaves a file of a newer program untouched.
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
    bool is_open() const { return m_opening == Opening::Opened || m_opening == Opening::Recreated; }
    // Where the unusable file went, after Recreated.
    const QString& moved_aside_to() const { return m_moved_aside_to; }
    // The last error: why opening or writing failed.
    const QString& error() const { return m_error; }
    const QString& path() const { return m_path; }
    const QString& connection_name() const { return m_connection_name; }

    // Writes one record and commits it; false (and error()) when it could not be written.
    bool append(const SendRecord& record);
    // The records of `day` whose send succeeded; nothing when the file cannot be read.
    std::optional<int> successes_on(QDate day);

  private:
    enum class Attempt
    {
        Usable,
        Unusable,
        Newer,
    };
    Attempt try_open();
    Attempt prepare_connection();
    std::optional<int> single_number(const QSqlDatabase& db, const QString& statement);
    void close();
    bool move_aside();

    QString m_path;
    QString m_connection_name;
    Opening m_opening = Opening::Failed;
    QString m_moved_aside_to;
    QString m_error;
};

// The schema version this program writes.
inline constexpr int kHistorySchemaVersion = 1;
