/*
 * Opens a short-lived SQLite connection for each call, runs the statements and closes it again, so
 * that nothing stays open on the file between calls.
 */
#include "tests/history/foreign_connection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <gtest/gtest.h>

void run_on_file(const QString& path, const std::vector<QString>& statements)
{
    {
        // The inner block ends the life of the connection object and its queries before
        // removeDatabase, which Qt requires; otherwise it warns that the connection is still in
        // use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "test_maker");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        for (const QString& statement : statements)
            ASSERT_TRUE(QSqlQuery(db).exec(statement)) << statement.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("test_maker");
}

QList<QVariantList> rows_of(const QString& path, const QString& statement)
{
    QList<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "test_rows");
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
        // Ends the read before the connection is closed.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("test_rows");
    return rows;
}
