/*
 * Gathers the two sides that an ending test compares: the sends the simulated marketplace received
 * and the records the program left in its SQLite history. Both lists of visitors come back sorted
 * with duplicates kept, so they can be compared with ==. Waiting for a request is done by polling
 * the marketplace's list.
 */
#include "tests/app/ending_checks.h"

#include "simulator/simulated_marketplace.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <thread>

namespace {

bool has_request_to(const SimulatedMarketplace& marketplace, const std::string& path)
{
    // Held in a local so that begin() and end() belong to the same vector.
    const std::vector<RecordedRequest> requests = marketplace.requests();
    return std::any_of(requests.begin(), requests.end(),
                       [&](const RecordedRequest& request) { return request.path == path; });
}

} // namespace

bool wait_for_request_to(const SimulatedMarketplace& marketplace, const std::string& path,
                         int patience_ms)
{
    const QDeadlineTimer deadline(patience_ms);
    // The list is looked at before the deadline, so even a patience of 0 checks once.
    while (!has_request_to(marketplace, path)) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::vector<std::string> sent_visitors(const SimulatedMarketplace& marketplace)
{
    std::vector<std::string> visitors;
    // Takes everything after "&uv=": the query "a=1&uv=uv7" gives "uv7". This needs uv to be the
    // last parameter and not the first.
    for (const RecordedRequest& request : marketplace.requests())
        if (request.path == kSendPath)
            visitors.push_back(request.query.substr(request.query.find("&uv=") + 4));
    std::sort(visitors.begin(), visitors.end());
    return visitors;
}

KeptHistory read_kept_history(const QString& path)
{
    KeptHistory kept;
    // A fresh name keeps this connection apart from the others in Qt's global list.
    const QString connection = QUuid::createUuid().toString();
    {
        // The inner block destroys the queries and the database handle before removeDatabase(),
        // which would otherwise warn that the connection is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery integrity(QStringLiteral("PRAGMA integrity_check"), database);
            if (integrity.next())
                kept.integrity = integrity.value(0).toString();
            QSqlQuery sent(QStringLiteral("SELECT visitor_uv FROM records WHERE sent = 1"),
                           database);
            while (sent.next())
                kept.sent_visitors.push_back(sent.value(0).toString().toStdString());
        }
    }
    QSqlDatabase::removeDatabase(connection);
    std::sort(kept.sent_visitors.begin(), kept.sent_visitors.end());
    return kept;
}
