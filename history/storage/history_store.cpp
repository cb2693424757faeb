#include "history/storage/history_store.h"

#include "history/storage/record_time.h"
#include "history/storage/send_record.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <optional>

namespace {

// Each statement on its own: the driver runs one statement per call.
const char* const kSchema[] = {
    "CREATE TABLE records ("
    " id INTEGER PRIMARY KEY,"
    " time TEXT NOT NULL,"
    " shop_account TEXT NOT NULL,"
    " coupon_id TEXT NOT NULL,"
    " coupon_text TEXT NOT NULL,"
    " visitor_uv TEXT NOT NULL,"
    " city TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " sent INTEGER NOT NULL,"
    " reply TEXT NOT NULL)",
    // Newest first within a date range, with or without an outcome, straight off an index.
    "CREATE INDEX records_by_time ON records (time)",
    "CREATE INDEX records_by_outcome ON records (outcome, time)",
    // The chart's figures per day, kept as each record is written so that the chart never has to
    // count a large history.
    "CREATE TABLE daily_counts ("
    " day TEXT PRIMARY KEY,"
    " seen INTEGER NOT NULL,"
    " sent INTEGER NOT NULL,"
    " succeeded INTEGER NOT NULL) WITHOUT ROWID",
};

// Counts a record as a success by the same outcome text that the send cycle shows.
QString count_trigger()
{
    return QStringLiteral("CREATE TRIGGER count_record AFTER INSERT ON records BEGIN"
                          " INSERT INTO daily_counts (day, seen, sent, succeeded)"
                          " VALUES (substr(NEW.time, 1, 10), 1, NEW.sent, NEW.outcome = '%1')"
                          " ON CONFLICT (day) DO UPDATE SET seen = seen + 1,"
                          " sent = sent + excluded.sent,"
                          " succeeded = succeeded + excluded.succeeded;"
                          " END")
        .arg(kOutcomeSucceeded);
}

bool run(QSqlDatabase& db, const QString& statement, QString& error)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    error = query.lastError().text();
    return false;
}

// The three files of a WAL database; the journal and index belong to the file they came with.
const char* const kDatabaseFileSuffixes[] = {"", "-wal", "-shm"};

} // namespace

HistoryStore::HistoryStore(const QString& path, const QString& connection_name)
    : m_path(path), m_connection_name(connection_name)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    switch (try_open()) {
    case Attempt::Usable:
        m_opening = Opening::Opened;
        return;
    case Attempt::Newer:
        m_opening = Opening::NewerVersion;
        return;
    case Attempt::Unusable:
        break;
    }
    const QString first_error = m_error;
    if (!QFileInfo::exists(path) || !move_aside()) {
        m_opening = Opening::Failed;
        return;
    }
    if (try_open() == Attempt::Usable) {
        m_opening = Opening::Recreated;
        m_error = first_error;
    } else {
        m_opening = Opening::Failed;
    }
}

HistoryStore::~HistoryStore()
{
    close();
}

HistoryStore::Attempt HistoryStore::try_open()
{
    const Attempt attempt = prepare_connection();
    if (attempt != Attempt::Usable)
        close();
    return attempt;
}

HistoryStore::Attempt HistoryStore::prepare_connection()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection_name);
    db.setDatabaseName(m_path);
    // A file locked by another copy of the program must not hold up a cycle for long.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
    if (!db.open()) {
        m_error = db.lastError().text();
        return Attempt::Unusable;
    }
    // Reading the version is the first read of the file: a file that is not a database fails
    // here. Nothing is changed in a file before it is known to be ours or new.
    const std::optional<int> found = single_number(db, QStringLiteral("PRAGMA user_version"));
    if (!found)
        return Attempt::Unusable;
    if (*found > kHistorySchemaVersion) {
        m_error = QStringLiteral("schema version %1").arg(*found);
        return Attempt::Newer;
    }
    if (*found == 0 &&
        single_number(db, QStringLiteral("SELECT count(*) FROM sqlite_master")).value_or(1) != 0) {
        m_error = QStringLiteral("a database of another program");
        return Attempt::Unusable;
    }
    QSqlQuery wal(db);
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !wal.next() ||
        wal.value(0).toString() != QStringLiteral("wal")) {
        m_error = QStringLiteral("no WAL journal: ") + wal.lastError().text();
        return Attempt::Unusable;
    }
    wal.finish();
    // FULL: each committed row is on disk before the cycle goes on, so a power cut loses at most
    // the row being written.
    if (!run(db, QStringLiteral("PRAGMA synchronous=FULL"), m_error))
        return Attempt::Unusable;
    if (*found == kHistorySchemaVersion)
        return Attempt::Usable;
    bool created = db.transaction();
    for (const char* statement : kSchema)
        created = created && run(db, QString::fromUtf8(statement), m_error);
    created = created && run(db, count_trigger(), m_error);
    created =
        created &&
        run(db, QStringLiteral("PRAGMA user_version=%1").arg(kHistorySchemaVersion), m_error) &&
        db.commit();
    if (!created) {
        db.rollback();
        return Attempt::Unusable;
    }
    return Attempt::Usable;
}

std::optional<int> HistoryStore::single_number(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (query.exec(statement) && query.next())
        return query.value(0).toInt();
    m_error = query.lastError().text();
    return std::nullopt;
}

void HistoryStore::close()
{
    if (!QSqlDatabase::contains(m_connection_name))
        return;
    QSqlDatabase::database(m_connection_name, false).close();
    QSqlDatabase::removeDatabase(m_connection_name);
}

bool HistoryStore::move_aside()
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".unusable-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_path + QStringLiteral(".unusable-%1-%2").arg(stamp).arg(n);
    for (const char* suffix : kDatabaseFileSuffixes) {
        const QString from = m_path + QString::fromLatin1(suffix);
        if (QFileInfo::exists(from) && !QFile::rename(from, target + QString::fromLatin1(suffix))) {
            m_error = QStringLiteral("cannot move %1 aside").arg(from);
            return false;
        }
    }
    m_moved_aside_to = target;
    return true;
}

bool HistoryStore::append(const SendRecord& record)
{
    if (!is_open())
        return false;
    QSqlQuery insert(QSqlDatabase::database(m_connection_name, false));
    insert.prepare(QStringLiteral(
        "INSERT INTO records (time, shop_account, coupon_id, coupon_text, visitor_uv, city,"
        " outcome, sent, reply) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The values are bound, never spliced into the statement.
    for (const QString* text :
         {&record.time, &record.shop_account, &record.coupon_id, &record.coupon_text,
          &record.visitor_uv, &record.city, &record.outcome})
        insert.addBindValue(text->isNull() ? QStringLiteral("") : *text);
    insert.addBindValue(record.sent ? 1 : 0);
    insert.addBindValue(record.reply.isNull() ? QStringLiteral("") : record.reply);
    if (insert.exec())
        return true;
    m_error = insert.lastError().text();
    return false;
}

std::optional<int> HistoryStore::successes_on(QDate day)
{
    if (!is_open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection_name, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT succeeded FROM daily_counts WHERE day = ?"));
    query.addBindValue(day.toString(kRecordDayFormat));
    if (!query.exec()) {
        m_error = query.lastError().text();
        return std::nullopt;
    }
    // A day without records has no row.
    return query.next() ? query.value(0).toInt() : 0;
}
