/*
 * Answers the history's questions over a named SQLite connection that each reader opens for itself
 * and removes when it ends. Records come back as a running query that the caller steps through,
 * while the counts and the shop keys are read to the end and returned as values. The chart's
 * figures come from tables of daily totals, and the count of successes from the records
 * themselves. Shops and outcomes are stored as ids of a table of texts, so the queries on those
 * tables look the id up first.
 */
#include "history/storage/history_reader.h"

#include "history/storage/record_time.h"

#include <QSqlQuery>
#include <QVariant>

HistoryReader::HistoryReader(const QString& path, const QString& connection_name)
    : m_connection_name(connection_name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.setDatabaseName(path);
    // Opened read-only, SQLite does not create a missing file, so open() fails instead. A locked
    // file is waited for up to 100 ms before a query gives up.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=100"));
    m_open = db.open();
}

HistoryReader::~HistoryReader()
{
    // The temporary handle is gone at the end of this statement, as it must be before
    // removeDatabase(). Queries and handles taken from this reader must be gone by then too, or Qt
    // warns and they stop working.
    QSqlDatabase::database(m_connection_name, false).close();
    QSqlDatabase::removeDatabase(m_connection_name);
}

QSqlDatabase HistoryReader::database() const
{
    return QSqlDatabase::database(m_connection_name, false);
}

QSqlQuery HistoryReader::records(const HistoryFilter& filter, bool forward_only) const
{
    QSqlQuery query(database());
    query.setForwardOnly(forward_only);
    // A day's records lie between the first second of that day and that of the next.
    QString statement = QStringLiteral(
        "SELECT time, shop_account, coupon_id, coupon_text, visitor_uv, city, outcome, reply,"
        " count, last_seen, shop FROM record_texts WHERE seconds >= ? AND seconds < ?");
    if (filter.outcome)
        statement += QStringLiteral(" AND outcome = ?");
    // One shop's records come off the shop's index, the other shops' never read.
    if (filter.shop)
        statement += QStringLiteral(" AND shop = ?");
    // Records of the same second are ordered by id, the higher first, so their order is settled.
    statement += QStringLiteral(" ORDER BY seconds DESC, id DESC");
    query.prepare(statement);
    // Values are bound by position, so they follow the order in which the conditions were added:
    // from, to, outcome, shop.
    query.addBindValue(day_start_seconds(filter.from));
    query.addBindValue(day_start_seconds(filter.to.addDays(1)));
    if (filter.outcome)
        query.addBindValue(outcome_caption(*filter.outcome));
    if (filter.shop)
        query.addBindValue(*filter.shop);
    // A failure is not reported here; it stays in the returned query, where lastError() tells it.
    query.exec();
    return query;
}

QList<DailyCount> HistoryReader::daily_counts(QDate last_day, int days,
                                              const std::optional<QString>& shop) const
{
    // The last day is one of the days: 30 days ending on 30 June begin on 1 June.
    const QDate first_day = last_day.addDays(1 - days);
    QList<DailyCount> counts;
    // Every day gets its entry up front, so days without a row, or a query that fails, leave zeros
    // and the list keeps its length.
    for (int i = 0; i < days; ++i)
        counts.append(DailyCount{first_day.addDays(i)});

    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (shop) {
        // A key that is not among the texts makes the inner SELECT null, which equals nothing, so
        // every day stays at zero.
        query.prepare(QStringLiteral("SELECT day, seen, sent, succeeded FROM shop_daily_counts"
                                     " WHERE shop = (SELECT id FROM texts WHERE text = ?)"
                                     " AND day >= ? AND day <= ?"));
        query.addBindValue(*shop);
    } else {
        query.prepare(QStringLiteral("SELECT day, seen, sent, succeeded FROM daily_counts"
                                     " WHERE day >= ? AND day <= ?"));
    }
    query.addBindValue(first_day.toString(kRecordDayFormat));
    query.addBindValue(last_day.toString(kRecordDayFormat));
    if (!query.exec())
        return counts;
    while (query.next()) {
        const QDate day = QDate::fromString(query.value(0).toString(), kRecordDayFormat);
        // The distance from the first day is the place in the list: from 1 June, 3 June is entry
        // 2.
        const auto index = first_day.daysTo(day);
        if (index < 0 || index >= days)
            continue;
        counts[index].seen = query.value(1).toInt();
        counts[index].sent = query.value(2).toInt();
        counts[index].succeeded = query.value(3).toInt();
    }
    return counts;
}

QStringList HistoryReader::shops() const
{
    // A look into the shops' index for each text: the texts are few, the records many.
    QSqlQuery query(database());
    query.setForwardOnly(true);
    QStringList shops;
    if (!query.exec(QStringLiteral("SELECT text FROM texts WHERE text <> '' AND EXISTS"
                                   " (SELECT 1 FROM records WHERE shop = texts.id)"
                                   " ORDER BY text")))
        return shops;
    while (query.next())
        shops << query.value(0).toString();
    return shops;
}

int HistoryReader::successes_on(QDate day, const QString& shop, qint64 before_id) const
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The bound on the id leaves out the rows of the current run when the recorder passes its
    // first new id; it counts those in memory, and they would otherwise count twice.
    query.prepare(QStringLiteral("SELECT count(*) FROM records WHERE outcome IN"
                                 " (SELECT id FROM texts WHERE text IN (?, ?))"
                                 " AND shop = (SELECT id FROM texts WHERE text = ?)"
                                 " AND time >= ? AND time < ? AND id < ?"));
    query.addBindValue(outcome_caption(SendOutcome::succeeded));
    query.addBindValue(outcome_caption(SendOutcome::under_way));
    query.addBindValue(shop);
    query.addBindValue(day_start_seconds(day));
    query.addBindValue(day_start_seconds(day.addDays(1)));
    query.addBindValue(before_id);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}
