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
#include <QStringList>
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
    " reply TEXT NOT NULL,"
    " count INTEGER NOT NULL DEFAULT 1,"
    " last_seen TEXT)",
    // Newest first within a date range, with or without an outcome, straight off an index.
    "CREATE INDEX records_by_time ON records (time)",
    "CREATE INDEX records_by_outcome ON records (outcome, time)",
    "CREATE TABLE daily_counts ("
    " day TEXT PRIMARY KEY,"
    " seen INTEGER NOT NULL,"
    " sent INTEGER NOT NULL,"
    " succeeded INTEGER NOT NULL) WITHOUT ROWID",
};

// What the second version adds to the first; a file of the first gets these, and keeps its
// records.
const char* const kSecondVersion[] = {
    // The day's record of a visitor who was sent nothing, found again when the visitor shows the
    // same outcome later that day.
    "CREATE INDEX records_unsent_by_day ON records"
    " (substr(time, 1, 10), visitor_uv, coupon_id, outcome) WHERE sent = 0",
    // The visitors of the last days that already count in the day's figures; older days never
    // get new records, so they are removed as the days pass.
    "CREATE TABLE daily_visitors ("
    " day TEXT NOT NULL,"
    " visitor_uv TEXT NOT NULL,"
    " PRIMARY KEY (day, visitor_uv)) WITHOUT ROWID",
};

// Turns a file of the first version into one of the second: the new columns, the once-a-day
// records' index, and the day's visitors counted once.
const char* const kFromFirstVersion[] = {
    "ALTER TABLE records ADD COLUMN count INTEGER NOT NULL DEFAULT 1",
    "ALTER TABLE records ADD COLUMN last_seen TEXT",
    "DROP TRIGGER count_record",
    "UPDATE daily_counts SET seen = (SELECT count(DISTINCT visitor_uv) FROM records"
    " WHERE time >= daily_counts.day AND time < date(daily_counts.day, '+1 day'))",
};

// The chart's figures per day, kept as each record is written so that the chart never has to
// count a large history: visitors are counted once a day however many records they have, and a
// success is a record with the outcome text that the send cycle shows.
QString count_trigger()
{
    return QStringLiteral(
               "CREATE TRIGGER count_record AFTER INSERT ON records BEGIN"
               " INSERT INTO daily_counts (day, seen, sent, succeeded)"
               " VALUES (substr(NEW.time, 1, 10), 0, NEW.sent, NEW.outcome = '%1')"
               " ON CONFLICT (day) DO UPDATE SET sent = sent + excluded.sent,"
               " succeeded = succeeded + excluded.succeeded;"
               " UPDATE daily_counts SET seen = seen + 1 WHERE day = substr(NEW.time, 1, 10)"
               " AND NOT EXISTS (SELECT 1 FROM daily_visitors"
               " WHERE day = substr(NEW.time, 1, 10) AND visitor_uv = NEW.visitor_uv);"
               " INSERT OR IGNORE INTO daily_visitors (day, visitor_uv)"
               " VALUES (substr(NEW.time, 1, 10), NEW.visitor_uv);"
               " END")
        .arg(kOutcomeSucceeded);
}

// The visitors of the file's last two days, who already count in those days' figures.
const char* const kRecentVisitors =
    "INSERT OR IGNORE INTO daily_visitors (day, visitor_uv)"
    " SELECT DISTINCT substr(time, 1, 10), visitor_uv FROM records"
    " WHERE time >= date((SELECT max(time) FROM records), '-1 day')";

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
    // Freed pages go back to the file system; on a new file this must come before any table.
    if (*found == 0 && !run(db, QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"), m_error))
        return Attempt::Unusable;
    QSqlQuery wal(db);
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !wal.next() ||
        wal.value(0).toString() != QStringLiteral("wal")) {
        m_error = QStringLiteral("no WAL journal: ") + wal.lastError().text();
        return Attempt::Unusable;
    }
    wal.finish();
    // FULL: each committed batch is on disk before the next one is gathered, so a power cut loses
    // at most the batch being written.
    if (!run(db, QStringLiteral("PRAGMA synchronous=FULL"), m_error))
        return Attempt::Unusable;
    if (*found == kHistorySchemaVersion)
        return Attempt::Usable;
    if (!create_or_upgrade(db, *found)) {
        db.rollback();
        return Attempt::Unusable;
    }
    // A file of the first version gives its free pages back only after it is rewritten once.
    if (*found != 0 && !(run(db, QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"), m_error) &&
                         run(db, QStringLiteral("VACUUM"), m_error)))
        return Attempt::Unusable;
    return Attempt::Usable;
}

bool HistoryStore::create_or_upgrade(QSqlDatabase& db, int version)
{
    QStringList statements;
    if (version == 0) {
        for (const char* statement : kSchema)
            statements << QString::fromUtf8(statement);
    } else {
        for (const char* statement : kFromFirstVersion)
            statements << QString::fromUtf8(statement);
    }
    for (const char* statement : kSecondVersion)
        statements << QString::fromUtf8(statement);
    statements << count_trigger() << QString::fromUtf8(kRecentVisitors)
               << QStringLiteral("PRAGMA user_version=%1").arg(kHistorySchemaVersion);
    if (!db.transaction())
        return false;
    for (const QString& statement : statements) {
        if (!run(db, statement, m_error))
            return false;
    }
    return db.commit();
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
    return append_batch({record});
}

bool HistoryStore::append_batch(const std::vector<SendRecord>& records)
{
    if (!is_open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection_name, false);
    if (!db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery seen_again(db);
    seen_again.prepare(QStringLiteral(
        "UPDATE records SET count = count + 1, last_seen = ?, reply = ?"
        " WHERE id = (SELECT id FROM records WHERE substr(time, 1, 10) = ? AND visitor_uv = ?"
        " AND coupon_id = ? AND outcome = ? AND sent = 0 ORDER BY id DESC LIMIT 1)"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO records (time, shop_account, coupon_id, coupon_text, visitor_uv, city,"
        " outcome, sent, reply) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const SendRecord& record : records) {
        if (!write(seen_again, insert, record)) {
            db.rollback();
            return false;
        }
    }
    if (db.commit())
        return true;
    m_error = db.lastError().text();
    db.rollback();
    return false;
}

bool HistoryStore::write(QSqlQuery& seen_again, QSqlQuery& insert, const SendRecord& record)
{
    const auto text = [](const QString& value) {
        return value.isNull() ? QStringLiteral("") : value;
    };
    // The values are bound, never spliced into the statement.
    if (!record.sent) {
        for (const QString& value : {record.time, record.reply, record.time.left(10),
                                     record.visitor_uv, record.coupon_id, record.outcome})
            seen_again.addBindValue(text(value));
        if (!seen_again.exec()) {
            m_error = seen_again.lastError().text();
            return false;
        }
        if (seen_again.numRowsAffected() > 0)
            return true;
    }
    for (const QString* value :
         {&record.time, &record.shop_account, &record.coupon_id, &record.coupon_text,
          &record.visitor_uv, &record.city, &record.outcome})
        insert.addBindValue(text(*value));
    insert.addBindValue(record.sent ? 1 : 0);
    insert.addBindValue(text(record.reply));
    if (insert.exec())
        return true;
    m_error = insert.lastError().text();
    return false;
}

std::optional<qint64> HistoryStore::next_record_id()
{
    if (!is_open())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection_name, false));
    if (query.exec(QStringLiteral("SELECT coalesce(max(id), 0) + 1 FROM records")) && query.next())
        return query.value(0).toLongLong();
    m_error = query.lastError().text();
    return std::nullopt;
}

bool HistoryStore::remove_before(QDate first_kept_day)
{
    if (!is_open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection_name, false);
    const QString day = first_kept_day.toString(kRecordDayFormat);
    bool removed = db.transaction();
    for (const QString& statement : {QStringLiteral("DELETE FROM records WHERE time < ?"),
                                     QStringLiteral("DELETE FROM daily_counts WHERE day < ?")}) {
        QSqlQuery query(db);
        query.prepare(statement);
        query.addBindValue(day);
        removed = removed && query.exec();
        if (!removed)
            m_error = query.lastError().text();
    }
    // Only the last two days can still get records.
    removed = removed && run(db,
                             QStringLiteral("DELETE FROM daily_visitors WHERE day < date("
                                            "(SELECT max(day) FROM daily_visitors), '-1 day')"),
                             m_error);
    if (!removed || !db.commit()) {
        db.rollback();
        return false;
    }
    // The freed pages go back to the file system, once the journal is written back into the file.
    // The driver steps the pragma once, and each step frees one page: it runs once per free page,
    // in one transaction.
    const std::optional<int> free_pages =
        single_number(db, QStringLiteral("PRAGMA freelist_count"));
    if (!free_pages || !db.transaction())
        return false;
    QSqlQuery vacuum(db);
    for (int page = 0; page < *free_pages; ++page) {
        if (!vacuum.exec(QStringLiteral("PRAGMA incremental_vacuum(1)"))) {
            m_error = vacuum.lastError().text();
            db.rollback();
            return false;
        }
    }
    vacuum.finish();
    return db.commit() && run(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), m_error);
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
