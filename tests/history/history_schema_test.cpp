/*
 * Checks how a history file gets its schema, from the SQL text up to a finished file. The first
 * test fixes how SQL text is cut into statements, the second that there is an update from each
 * earlier version to the current one. The last opens files of older versions with HistoryStore and
 * compares them with a file the store made from nothing, using schema_of to turn each file into
 * comparable lines.
 */
#include "history/storage/history_schema.h"
#include "history/storage/history_store.h"
#include "tests/history/foreign_connection.h"
#include "tests/history/older_history_files.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

TEST(HistorySchemaTest, AnSqlFileIsReadStatementByStatement)
{
    // The cases fix these rules: comments go, line breaks and indentation shrink to one space, and
    // the semicolon that closes a statement is dropped. Semicolons inside a trigger's BEGIN ...
    // END stay and do not split it. Lines may end in CR LF as well as LF.
    const struct
    {
        const char* what;
        const char* text;
        QStringList statements;
    } cases[] = {
        {"nothing", "", {}},
        {"only comments", "-- a file\n-- of comments\n", {}},
        {"one line", "DROP TABLE a;\n", {"DROP TABLE a"}},
        {"no end of line after the last", "DROP TABLE a;", {"DROP TABLE a"}},
        {"laid out over lines",
         "-- The table.\nCREATE TABLE a (\n    x INTEGER, -- the x\n    y TEXT);\n",
         {"CREATE TABLE a ( x INTEGER, y TEXT)"}},
        {"apart by blank lines",
         "DROP TABLE a;\n\n-- then\nDROP TABLE b;\r\n\r\nDROP TABLE c;\n",
         {"DROP TABLE a", "DROP TABLE b", "DROP TABLE c"}},
        {"a body of several statements",
         "CREATE TRIGGER t AFTER INSERT ON a BEGIN\n    DELETE FROM b;\n    DELETE FROM "
         "c;\nEND;\n\n"
         "DROP TABLE d;\n",
         {"CREATE TRIGGER t AFTER INSERT ON a BEGIN DELETE FROM b; DELETE FROM c; END",
          "DROP TABLE d"}},
        {"texts keep their single spaces",
         "SELECT '%Y-%m-%d %H:%M:%S';\n",
         {"SELECT '%Y-%m-%d %H:%M:%S'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sql_file_statements(QString::fromUtf8(c.text)), c.statements);
    }
}

TEST(HistorySchemaTest, EachVersionHasItsStepInTheProgram)
{
    // Version 0 is what SQLite reports for a file whose user_version was never set, so a new file
    // is covered too. Each update must set the current version itself: were that 3, the updates
    // from 0, 1 and 2 would all have to contain user_version=3.
    for (int version = 0; version < kHistorySchemaVersion; ++version) {
        SCOPED_TRACE(version);
        const SchemaUpdate update = history_schema_update(version);
        EXPECT_TRUE(update.error.isEmpty()) << update.error.toStdString();
        EXPECT_TRUE(update.statements.contains(
            QStringLiteral("PRAGMA user_version=%1").arg(kHistorySchemaVersion)));
    }
}

// What makes two files the same to SQLite: their tables, indexes, views and triggers, told apart
// by their statements without white space (a table an older program made keeps its text), and
// the file's settings.
QStringList schema_of(const QString& path)
{
    QStringList schema;
    for (const QVariantList& row :
         rows_of(path, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"
                                      " ORDER BY type, name"))) {
        QString sql = row[3].toString();
        // "records ( id" and "records (id" become the same text. SQLite keeps no statement for the
        // indexes it makes itself for UNIQUE or PRIMARY KEY, so their last field is empty.
        sql.remove(QRegularExpression(QStringLiteral("\\s")));
        schema << QStringList{row[0].toString(), row[1].toString(), row[2].toString(), sql}.join(
            QLatin1Char('|'));
    }
    // auto_vacuum belongs to the file and not to a table, so comparing statements would miss it.
    // The statements for version 1 do not set it and those for version 2 do, yet both files must
    // end up like a new one.
    for (const char* setting : {"user_version", "auto_vacuum", "journal_mode"})
        schema << QString::fromLatin1(setting) + QLatin1Char('=') +
                      rows_of(path, QStringLiteral("PRAGMA %1").arg(QString::fromLatin1(setting)))
                          .value(0)
                          .value(0)
                          .toString();
    return schema;
}

TEST(HistorySchemaTest, AFileOfEachOlderVersionComesToTheSchemaOfANewFile)
{
    QTemporaryDir directory;
    const QString new_file = directory.filePath(QStringLiteral("new.sqlite"));
    {
        // The block closes the store before schema_of reads the file.
        const HistoryStore store(new_file, QStringLiteral("new_file"));
        ASSERT_EQ(store.opening(), HistoryStore::Opening::Opened);
    }
    const QStringList expected = schema_of(new_file);
    // Without this check, all files could agree with each other on a wrong version number and
    // still pass.
    EXPECT_TRUE(expected.contains(QStringLiteral("user_version=%1").arg(kHistorySchemaVersion)));
    for (int version = 1; version < kHistorySchemaVersion; ++version) {
        SCOPED_TRACE(version);
        const QString path = directory.filePath(QStringLiteral("version-%1.sqlite").arg(version));
        run_on_file(path, older_history_file(version));
        {
            // Opening the store is the whole update; the test takes no other step between making
            // the old file and comparing it.
            const HistoryStore store(path, QStringLiteral("older_file"));
            ASSERT_EQ(store.opening(), HistoryStore::Opening::Opened)
                << store.error().toStdString();
        }
        EXPECT_EQ(schema_of(path), expected);
    }
}

} // namespace
