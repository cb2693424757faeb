#include "tests/history/older_history_files.h"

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
    }
    ADD_FAILURE() << "no file of schema version " << version;
    return {};
}
