#include "history/storage/history_schema.h"

#include "history/storage/send_outcome.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString quoted_sql_text(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The first version whose file keeps the chart's figures by the shop's key.
constexpr int kShopCountsVersion = 4;

// Whether the outcome `column` names is a success: 0 or 1, also in a file without one yet.
QString is_success(const char* column)
{
    return QStringLiteral("(%1 IN (SELECT id FROM texts WHERE text = %2))")
        .arg(QString::fromLatin1(column), quoted_sql_text(outcome_caption(SendOutcome::succeeded)));
}

// The chart's figures per day, of every shop and of each shop, kept as each record is written so
// that the chart never has to count a large history: visitors are counted once a day however many
// records they have (in every shop's figures once however many shops they were seen in), and a
// success is a record with the caption of a success. A trigger takes no bound values, so this one
// is made here, from the caption, rather than kept in a schema file.
QString count_trigger()
{
    return QStringLiteral(
               "CREATE TRIGGER count_record AFTER INSERT ON records BEGIN"
               " INSERT INTO daily_counts (day, seen, sent, succeeded)"
               " VALUES (date(NEW.time, 'unixepoch'), 0, NEW.sent, %1)"
               " ON CONFLICT (day) DO UPDATE SET sent = sent + excluded.sent,"
               " succeeded = succeeded + excluded.succeeded;"
               " UPDATE daily_counts SET seen = seen + 1 WHERE day = date(NEW.time, 'unixepoch')"
               " AND NOT EXISTS (SELECT 1 FROM daily_visitors"
               " WHERE day = date(NEW.time, 'unixepoch') AND visitor_uv = NEW.visitor_uv);"
               " INSERT INTO shop_daily_counts (shop, day, seen, sent, succeeded)"
               " VALUES (NEW.shop, date(NEW.time, 'unixepoch'),"
               " NOT EXISTS (SELECT 1 FROM daily_visitors WHERE day = date(NEW.time, 'unixepoch')"
               " AND visitor_uv = NEW.visitor_uv AND shop = NEW.shop), NEW.sent,"
               " %1)"
               " ON CONFLICT (shop, day) DO UPDATE SET seen = seen + excluded.seen,"
               " sent = sent + excluded.sent, succeeded = succeeded + excluded.succeeded;"
               " INSERT OR IGNORE INTO daily_visitors (day, visitor_uv, shop)"
               " VALUES (date(NEW.time, 'unixepoch'), NEW.visitor_uv, NEW.shop);"
               " END")
        .arg(is_success("NEW.outcome"));
}

// A send recorded under way counts as sent when it is written; its outcome, once known, may make
// it a success of its own day.
QString completion_trigger()
{
    return QStringLiteral("CREATE TRIGGER count_completion AFTER UPDATE OF outcome ON records"
                          " WHEN %1 <> %2 BEGIN"
                          " UPDATE daily_counts SET succeeded = succeeded + %1 - %2"
                          " WHERE day = date(NEW.time, 'unixepoch');"
                          " UPDATE shop_daily_counts SET succeeded = succeeded + %1 - %2"
                          " WHERE day = date(NEW.time, 'unixepoch') AND shop = NEW.shop;"
                          " END")
        .arg(is_success("NEW.outcome"), is_success("OLD.outcome"));
}

// Each shop's figures of the records a file kept before they were counted by the shop's key, as
// the count trigger would have counted them.
QString shop_counts_of_records()
{
    return QStringLiteral("INSERT INTO shop_daily_counts (shop, day, seen, sent, succeeded)"
                          " SELECT shop, date(time, 'unixepoch'), count(DISTINCT visitor_uv),"
                          " sum(sent), sum(%1)"
                          " FROM records GROUP BY shop, date(time, 'unixepoch')")
        .arg(is_success("outcome"));
}

} // namespace

SchemaUpdate history_schema_update(int version)
{
    SchemaUpdate update;
    // A new file is made whole; an older one takes each step after its version.
    QStringList files;
    if (version == 0) {
        files << QStringLiteral(":/schema/schema.sql");
    } else {
        for (int step = version + 1; step <= kHistorySchemaVersion; ++step)
            files << QStringLiteral(":/schema/schema-%1.sql").arg(step);
    }
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            update.error = QStringLiteral("%1: %2").arg(name, file.errorString());
            return update;
        }
        update.statements << sql_file_statements(QString::fromUtf8(file.readAll()));
    }
    if (version > 0 && version < kShopCountsVersion)
        update.statements << shop_counts_of_records();
    // The figures count from here on: records a step copied are in them already.
    update.statements << count_trigger() << completion_trigger()
                      << QStringLiteral("PRAGMA user_version=%1").arg(kHistorySchemaVersion);
    return update;
}

QStringList sql_file_statements(const QString& text)
{
    static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
    static const QRegularExpression end_of_statement(QStringLiteral(";[ \t]*\r?\n[ \t]*\r?\n"));
    QString code = text;
    code.remove(comment);
    QStringList statements;
    for (const QString& part : code.split(end_of_statement)) {
        QString statement = part.simplified();
        if (statement.endsWith(QLatin1Char(';')))
            statement.chop(1);
        if (!statement.isEmpty())
            statements << statement;
    }
    return statements;
}
