#include "history/storage/history_store.h"

#include "history/storage/history_schema.h"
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
#include <iterator>
#include <optional>

namespace {

// A send's record under way and the record of its reply share it.
QString under_way_key(const SendRecord& record)
{
    return record.shop + QChar(0x1f) + record.coupon_id + QChar(0x1f) + record.visitor_uv;
}

// Sets `error` only on failure, so a chain of calls joined with && keeps the message of the one
// that broke it.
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
    // SQLite creates a missing file but not a missing directory.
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
    // Moving the file aside and the second attempt may overwrite m_error; after Recreated the
    // caller is to learn why the old file was refused.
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

// Kept apart from prepare_connection() so that its QSqlDatabase and QSqlQuery objects are gone
// before close() removes the connection, as Qt requires. Closing also frees the connection name
// for a second attempt and releases the file, which Windows would otherwise not let move_aside()
// rename.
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
    // Version 0 is also what SQLite reports for a database that never set one, so only a file with
    // no schema entries counts as new. A count that cannot be read is taken as 1, which refuses
    // the file.
    if (*found == 0 &&
        single_number(db, QStringLiteral("SELECT count(*) FROM sqlite_master")).value_or(1) != 0) {
        m_error = QStringLiteral("a database of another program");
        return Attempt::Unusable;
    }
    // Freed pages go back to the file system; on a new file this must come before any table.
    if (*found == 0 && !run(db, QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"), m_error))
        return Attempt::Unusable;
    // When SQLite cannot switch the journal it may report the mode still in force instead of an
    // error, so the returned row has to be compared as well.
    QSqlQuery wal(db);
    if (!wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !wal.next() ||
        wal.value(0).toString() != QStringLiteral("wal")) {
        m_error = QStringLiteral("no WAL journal: ") + wal.lastError().text();
        return Attempt::Unusable;
    }
    // The query lives until the function returns, and VACUUM below fails while another statement
    // on the connection is active.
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
    if (*found == 1 && !(run(db, QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"), m_error) &&
                         run(db, QStringLiteral("VACUUM"), m_error)))
        return Attempt::Unusable;
    return Attempt::Usable;
}

// The version is set in the same transaction as the tables, so a failure part way leaves the file
// at its old version and the next opening starts the same update again. The caller does the
// rollback.
bool HistoryStore::create_or_upgrade(QSqlDatabase& db, int version)
{
    const SchemaUpdate update = history_schema_update(version);
    if (!update.error.isEmpty()) {
        m_error = update.error;
        return false;
    }
    if (!db.transaction())
        return false;
    for (const QString& statement : update.statements) {
        if (!run(db, statement, m_error))
            return false;
    }
    return db.commit();
}

// Gives no value when the statement fails or yields no row. The query ends with the call, so no
// read stays open for the statements that follow.
std::optional<int> HistoryStore::single_number(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (query.exec(statement) && query.next())
        return query.value(0).toInt();
    m_error = query.lastError().text();
    return std::nullopt;
}

// May be called twice: try_open() closes a failed attempt, and the destructor calls it again. The
// handle used for closing is a temporary, gone before the connection is removed; `false` keeps Qt
// from reopening it.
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
    // A second file moved within the same second gets "-2", the next "-3". The suffixes go after
    // the whole new name, so the moved journal still matches its database.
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
    BatchStatements statements{QSqlQuery(db), QSqlQuery(db), QSqlQuery(db), QSqlQuery(db),
                               QSqlQuery(db)};
    // What the batch does to the sends under way goes with it if it is rolled back.
    const QHash<QString, qint64> under_way_before = m_sends_under_way;
    statements.seen_again.prepare(QStringLiteral(
        "UPDATE records SET count = count + 1, last_seen = ?, reply = ?"
        " WHERE id = (SELECT id FROM records WHERE time / 86400 = ? AND visitor_uv = ?"
        " AND coupon_id = ? AND outcome = ? AND sent = 0 AND shop = ? AND shop_account = ?"
        " ORDER BY id DESC LIMIT 1)"));
    statements.complete_known.prepare(
        QStringLiteral("UPDATE records SET outcome = ?, reply = ? WHERE id = ? AND outcome = ?"));
    statements.insert.prepare(QStringLiteral(
        "INSERT INTO records (time, shop, shop_account, coupon_id, coupon_text, visitor_uv, city,"
        " outcome, sent, reply) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    statements.add_text.prepare(QStringLiteral("INSERT OR IGNORE INTO texts (text) VALUES (?)"));
    statements.find_text.prepare(QStringLiteral("SELECT id FROM texts WHERE text = ?"));
    for (const SendRecord& record : records) {
        if (!write(statements, record)) {
            rollback(db);
            m_sends_under_way = under_way_before;
            return false;
        }
    }
    if (db.commit())
        return true;
    m_error = db.lastError().text();
    rollback(db);
    m_sends_under_way = under_way_before;
    return false;
}

void HistoryStore::rollback(QSqlDatabase& db)
{
    db.rollback();
    // Texts added in the transaction are gone with it.
    m_text_ids.clear();
}

std::optional<qint64> HistoryStore::text_id(BatchStatements& statements, const QString& text)
{
    // A null QString would be bound as SQL NULL, which no "text = ?" matches, so the id could not
    // be found again.
    const QString value = text.isNull() ? QStringLiteral("") : text;
    const auto known = m_text_ids.constFind(value);
    if (known != m_text_ids.constEnd())
        return *known;
    statements.add_text.addBindValue(value);
    statements.find_text.addBindValue(value);
    if (!statements.add_text.exec() || !statements.find_text.exec() ||
        !statements.find_text.next()) {
        m_error = statements.add_text.lastError().text() + statements.find_text.lastError().text();
        return std::nullopt;
    }
    const qint64 id = statements.find_text.value(0).toLongLong();
    // Resets the SELECT after its one row, so that it is not left active while the batch goes on
    // and commits.
    statements.find_text.finish();
    m_text_ids.insert(value, id);
    return id;
}

bool HistoryStore::write(BatchStatements& statements, const SendRecord& record)
{
    const qint64 seconds = record_seconds(record.time);
    std::optional<qint64> ids[7];
    // The file keeps an outcome's caption, which programs older and newer than this one read.
    const QString outcome_text = outcome_caption(record.outcome);
    const QString* texts[] = {&record.shop,        &record.shop_account, &record.coupon_id,
                              &record.coupon_text, &record.city,         &outcome_text,
                              &record.reply};
    for (int i = 0; i < 7; ++i) {
        ids[i] = text_id(statements, *texts[i]);
        if (!ids[i])
            return false;
    }
    const auto& [shop, account, coupon_id, coupon_text, city, outcome, reply] = ids;
    const QString visitor = record.visitor_uv.isNull() ? QStringLiteral("") : record.visitor_uv;
    const QString send_key = under_way_key(record);
    // The values are bound, never spliced into the statement.
    if (record.sent && record.outcome != SendOutcome::under_way) {
        const auto known = m_sends_under_way.constFind(send_key);
        if (known != m_sends_under_way.constEnd()) {
            const std::optional<qint64> under_way =
                text_id(statements, outcome_caption(SendOutcome::under_way));
            if (!under_way)
                return false;
            QSqlQuery& complete_known = statements.complete_known;
            for (const QVariant& value :
                 {QVariant(*outcome), QVariant(*reply), QVariant(*known), QVariant(*under_way)})
                complete_known.addBindValue(value);
            if (!complete_known.exec()) {
                m_error = complete_known.lastError().text();
                return false;
            }
            m_sends_under_way.erase(known);
            if (complete_known.numRowsAffected() > 0)
                return true;
        }
    }
    if (!record.sent) {
        QSqlQuery& seen_again = statements.seen_again;
        for (const QVariant& value :
             {QVariant(seconds), QVariant(*reply), QVariant(seconds / kSecondsPerDay),
              QVariant(visitor), QVariant(*coupon_id), QVariant(*outcome), QVariant(*shop),
              QVariant(*account)})
            seen_again.addBindValue(value);
        if (!seen_again.exec()) {
            m_error = seen_again.lastError().text();
            return false;
        }
        if (seen_again.numRowsAffected() > 0)
            return true;
    }
    QSqlQuery& insert = statements.insert;
    for (const QVariant& value :
         {QVariant(seconds), QVariant(*shop), QVariant(*account), QVariant(*coupon_id),
          QVariant(*coupon_text), QVariant(visitor), QVariant(*city), QVariant(*outcome),
          QVariant(record.sent ? 1 : 0), QVariant(*reply)})
        insert.addBindValue(value);
    if (!insert.exec()) {
        m_error = insert.lastError().text();
        return false;
    }
    if (record.outcome == SendOutcome::under_way)
        m_sends_under_way.insert(send_key, insert.lastInsertId().toLongLong());
    return true;
}

// An empty table has a NULL maximum, which gives 1; a highest id of 41 gives 42.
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

std::vector<SendRecord> HistoryStore::sends_under_way()
{
    std::vector<SendRecord> found;
    if (!is_open())
        return found;
    QSqlQuery query(QSqlDatabase::database(m_connection_name, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT time, shop, shop_account, coupon_id, coupon_text,"
                                 " visitor_uv, city, reply, id FROM record_texts WHERE outcome = ?"
                                 " ORDER BY id"));
    query.addBindValue(outcome_caption(SendOutcome::under_way));
    if (!query.exec()) {
        m_error = query.lastError().text();
        return found;
    }
    while (query.next()) {
        SendRecord record;
        QString* fields[] = {&record.time,      &record.shop,        &record.shop_account,
                             &record.coupon_id, &record.coupon_text, &record.visitor_uv,
                             &record.city,      &record.reply};
        for (int i = 0; i < static_cast<int>(std::size(fields)); ++i)
            *fields[i] = query.value(i).toString();
        record.outcome = SendOutcome::under_way;
        record.sent = true;
        m_sends_under_way.insert(under_way_key(record), query.value(8).toLongLong());
        found.push_back(std::move(record));
    }
    return found;
}

// Works in two transactions: the rows go first, then the freed pages. A false from the second part
// therefore does not mean that the rows are still there.
bool HistoryStore::remove_before(QDate first_kept_day)
{
    if (!is_open())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection_name, false);
    const QString day = first_kept_day.toString(kRecordDayFormat);
    bool removed = db.transaction();
    // Paired by index with the statements below: records are compared by seconds, the count tables
    // by day text. The bounds are strict, so a record at the very start of `first_kept_day` stays.
    const QVariant values[] = {day_start_seconds(first_kept_day), day, day};
    const QString statements[] = {QStringLiteral("DELETE FROM records WHERE time < ?"),
                                  QStringLiteral("DELETE FROM daily_counts WHERE day < ?"),
                                  QStringLiteral("DELETE FROM shop_daily_counts WHERE day < ?")};
    for (int i = 0; i < static_cast<int>(std::size(statements)); ++i) {
        QSqlQuery query(db);
        query.prepare(statements[i]);
        query.addBindValue(values[i]);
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
    // The checkpoint has to follow the commit, as it cannot run inside a transaction. It copies
    // the journal into the database file and cuts the journal to zero length; until then the file
    // itself has not shrunk.
    return db.commit() && run(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), m_error);
}
