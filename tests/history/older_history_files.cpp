#include "tests/history/older_history_files.h"

#include "history/storage/history_schema.h"

#include <QFile>
#include <gtest/gtest.h>

std::vector<QString> older_history_file(int version)
{
    switch (version) {
    case 1:
        // Every text in its record, and a count trigger that counted each record as a visitor.
        return {QStringLiteral(
                    "CREATE TABLE records (id INTEGER PRIMARY KEY, time TEXT NOT NULL,"
                    " shop_account TEXT NOT NULL, coupon_id TEXT NOT NULL,"
                    " coupon_text TEXT NOT NULL, visitor_uv TEXT NOT NULL, city TEXT NOT NULL,"
                    " outcome TEXT NOT NULL, sent INTEGER NOT NULL, reply TEXT NOT NULL)"),
                QStringLiteral("CREATE INDEX records_by_time ON records (time)"),
                QStringLiteral("CREATE INDEX records_by_outcome ON records (outcome, time)"),
                QStringLiteral("CREATE TABLE daily_counts (day TEXT PRIMARY KEY,"
                               " seen INTEGER NOT NULL, sent INTEGER NOT NULL,"
                               " succeeded INTEGER NOT NULL) WITHOUT ROWID"),
                QStringLiteral(
                    "CREATE TRIGGER count_record AFTER INSERT ON records BEGIN"
                    " INSERT INTO daily_counts (day, seen, sent, succeeded)"
                    " VALUES (substr(NEW.time, 1, 10), 1, NEW.sent, NEW.outcome = '发券成功')"
                    " ON CONFLICT (day) DO UPDATE SET seen = seen + 1, sent = sent + excluded.sent,"
                    " succeeded = succeeded + excluded.succeeded; END"),
                QStringLiteral("PRAGMA user_version=1")};
    case 2:
        // Texts kept once, and the chart's figures of every shop together.
        return {
            QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"),
            QStringLiteral(
                "CREATE TABLE texts (id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE)"),
            QStringLiteral(
                "CREATE TABLE records ( id INTEGER PRIMARY KEY, time INTEGER NOT NULL,"
                " shop_account INTEGER NOT NULL, coupon_id INTEGER NOT NULL,"
                " coupon_text INTEGER NOT NULL, visitor_uv TEXT NOT NULL, city INTEGER NOT NULL,"
                " outcome INTEGER NOT NULL, sent INTEGER NOT NULL, reply INTEGER NOT NULL,"
                " count INTEGER NOT NULL DEFAULT 1, last_seen INTEGER)"),
            QStringLiteral("CREATE INDEX records_by_time ON records (time)"),
            QStringLiteral("CREATE INDEX records_unsent_by_day ON records"
                           " (time / 86400, visitor_uv, coupon_id, outcome) WHERE sent = 0"),
            QStringLiteral(
                "CREATE TABLE daily_visitors ( day TEXT NOT NULL,"
                " visitor_uv TEXT NOT NULL, PRIMARY KEY (day, visitor_uv)) WITHOUT ROWID"),
            QStringLiteral(
                "CREATE VIEW record_texts AS SELECT r.id AS id, r.time AS seconds,"
                " strftime('%Y-%m-%d %H:%M:%S', r.time, 'unixepoch') AS time,"
                " account.text AS shop_account, coupon.text AS coupon_id,"
                " coupon_text.text AS coupon_text, r.visitor_uv AS visitor_uv, city.text AS city,"
                " outcome.text AS outcome, r.sent AS sent, reply.text AS reply, r.count AS count,"
                " strftime('%Y-%m-%d %H:%M:%S', coalesce(r.last_seen, r.time), 'unixepoch')"
                " AS last_seen FROM records r JOIN texts account ON account.id = r.shop_account"
                " JOIN texts coupon ON coupon.id = r.coupon_id"
                " JOIN texts coupon_text ON coupon_text.id = r.coupon_text"
                " JOIN texts city ON city.id = r.city JOIN texts outcome ON outcome.id = r.outcome"
                " JOIN texts reply ON reply.id = r.reply"),
            QStringLiteral(
                "CREATE TABLE daily_counts ( day TEXT PRIMARY KEY, seen INTEGER NOT NULL,"
                " sent INTEGER NOT NULL, succeeded INTEGER NOT NULL) WITHOUT ROWID"),
            QStringLiteral(
                "CREATE TRIGGER count_record AFTER INSERT ON records BEGIN"
                " INSERT INTO daily_counts (day, seen, sent, succeeded)"
                " VALUES (date(NEW.time, 'unixepoch'), 0, NEW.sent,"
                " NEW.outcome IN (SELECT id FROM texts WHERE text = '发券成功'))"
                " ON CONFLICT (day) DO UPDATE SET sent = sent + excluded.sent,"
                " succeeded = succeeded + excluded.succeeded;"
                " UPDATE daily_counts SET seen = seen + 1 WHERE day = date(NEW.time, 'unixepoch')"
                " AND NOT EXISTS (SELECT 1 FROM daily_visitors"
                " WHERE day = date(NEW.time, 'unixepoch') AND visitor_uv = NEW.visitor_uv);"
                " INSERT OR IGNORE INTO daily_visitors (day, visitor_uv)"
                " VALUES (date(NEW.time, 'unixepoch'), NEW.visitor_uv);"
                " END"),
            QStringLiteral("PRAGMA user_version=2")};
    case 3: {
        // The records of several shops, each by its account: the second version's file with its
        // step to the third, whose count trigger kept each shop's figures by its account.
        std::vector<QString> statements = older_history_file(2);
        statements.pop_back();
        // The same figures of every shop, then each shop's by its account.
        QString trigger = statements.back();
        statements.pop_back();
        trigger.truncate(trigger.indexOf(QStringLiteral(" INSERT OR IGNORE INTO daily_visitors")));
        QFile step(QStringLiteral(":/schema/schema-3.sql"));
        EXPECT_TRUE(step.open(QIODevice::ReadOnly));
        for (const QString& statement : sql_file_statements(QString::fromUtf8(step.readAll())))
            statements.push_back(statement);
        statements.push_back(
            trigger +
            QStringLiteral(
                " INSERT INTO shop_daily_counts (shop_account, day, seen, sent, succeeded)"
                " VALUES (NEW.shop_account, date(NEW.time, 'unixepoch'),"
                " NOT EXISTS (SELECT 1 FROM daily_visitors WHERE day = date(NEW.time, 'unixepoch')"
                " AND visitor_uv = NEW.visitor_uv AND shop_account = NEW.shop_account), NEW.sent,"
                " NEW.outcome IN (SELECT id FROM texts WHERE text = '发券成功'))"
                " ON CONFLICT (shop_account, day) DO UPDATE SET seen = seen + excluded.seen,"
                " sent = sent + excluded.sent, succeeded = succeeded + excluded.succeeded;"
                " INSERT OR IGNORE INTO daily_visitors (day, visitor_uv, shop_account)"
                " VALUES (date(NEW.time, 'unixepoch'), NEW.visitor_uv, NEW.shop_account);"
                " END"));
        statements.push_back(QStringLiteral("PRAGMA user_version=3"));
        return statements;
    }
    }
    ADD_FAILURE() << "no file of schema version " << version;
    return {};
}
