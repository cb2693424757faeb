#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <vector>

// A history file seen from outside the program, on a plain connection of the test's own, as
// another program would see it.

// Runs `statements` on the file, each of which must succeed.
void run_on_file(const QString& path, const std::vector<QString>& statements);

// The rows that `statement` reads from the file.
QList<QVariantList> rows_of(const QString& path, const QString& statement);
