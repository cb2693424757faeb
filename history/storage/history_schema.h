#pragma once

#include <QString>
#include <QStringList>

// The schema version this program writes.
inline constexpr int kHistorySchemaVersion = 4;

// What brings a history file up to this program's schema: the statements of a numbered SQL file
// for each version it lacks, as the program's resources hold them (:/schema/schema.sql makes a
// new file whole; :/schema/schema-N.sql brings version N-1 to N), then the shops' figures of a file
// that had none by the shop's key, the count triggers and the version.
struct SchemaUpdate
{
    // To run in order, in one transaction.
    QStringList statements;
    // Why the statements could not be read; empty when they were.
    QString error;
};

// The update of a file at schema `version`, 0 for a new file.
SchemaUpdate history_schema_update(int version);

// The statements of an SQL file: each ends with a semicolon at the end of a line followed by a
// blank line or the end (a trigger's body may hold more), and is given without its comments
// ("--" to the end of the line) and with its white space folded to single spaces, as SQLite keeps
// it in the file's schema.
QStringList sql_file_statements(const QString& text);
