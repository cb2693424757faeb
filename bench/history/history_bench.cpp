// Figures of the send history on a file in the current directory: the cost of recording one
// visitor row (median, WAL, synced), the file's size per million records, and the time to open the
// 发券记录 page and to draw its chart over a million records.
#include "history/history_chart.h"
#include "history/history_page.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "history/storage/history_store.h"
#include "history/storage/send_record.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTimedRows = 2000;
constexpr int kLargeHistory = 1000000;
constexpr int kRuns = 5;

SendRecord sample(int i, const QDateTime& at)
{
    static const QString outcomes[] = {kOutcomeNotEligible, kOutcomeSucceeded, kOutcomeAlreadySent,
                                       kOutcomeSucceeded};
    const QString& outcome = outcomes[i % 4];
    return {at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("青禾小店:客服01"),
            QStringLiteral("1000123456"),
            QStringLiteral("满百减十 满100减10"),
            QStringLiteral("uv%1abcdef0123456789").arg(i),
            QStringLiteral("杭州"),
            outcome,
            outcome != kOutcomeNotEligible,
            outcome == kOutcomeSucceeded ? QStringLiteral("发放成功") : QString()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 history_size(const QString& path)
{
    qint64 size = 0;
    for (const char* suffix : {"", "-wal"})
        size += QFileInfo(path + QString::fromLatin1(suffix)).size();
    return size;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTemporaryDir directory(QDir::current().filePath(QStringLiteral("history-bench-XXXXXX")));
    const QString path = directory.filePath(QStringLiteral("history.sqlite"));
    const QDateTime start = QDateTime::currentDateTime().addDays(-59);

    HistoryRecorder recorder(path);
    std::vector<double> per_row;
    QElapsedTimer timer;
    for (int i = 0; i < kTimedRows; ++i) {
        const SendRecord record = sample(i, start);
        timer.start();
        recorder.record(record);
        per_row.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "recording one row (median of %d, WAL, synchronous=FULL): %.3f ms; slowest %.3f ms\n",
        kTimedRows, median(per_row), *std::max_element(per_row.begin(), per_row.end()));

    // The rest of a million records, spread over 60 days, in large transactions.
    {
        HistoryStore filler(path, QStringLiteral("bench_filler"));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench_filler"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.transaction();
        for (int i = kTimedRows; i < kLargeHistory; ++i) {
            filler.append(
                sample(i, start.addSecs(static_cast<qint64>(i) * 60 * 86400 / kLargeHistory)));
            if (i % 100000 == 0) {
                db.commit();
                db.transaction();
            }
        }
        db.commit();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    std::printf("file size: %.1f MB per million records\n",
                static_cast<double>(history_size(path)) * 1e6 / kLargeHistory / 1048576.0);

    std::vector<double> page_ms;
    std::vector<double> chart_ms;
    for (int run = 0; run < kRuns; ++run) {
        timer.start();
        {
            HistoryPage page(recorder);
            page.resize(712, 459);
            page.show();
            QApplication::processEvents();
            page.grab();
            page_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            const auto rows = page.findChild<QTableView*>()->model()->rowCount();
            if (rows == 0)
                std::printf("the page showed no rows\n");
        }

        HistoryChart chart;
        chart.resize(692, 165);
        const HistoryReader reader(path, QStringLiteral("bench_reader"));
        timer.start();
        chart.show_days(reader.daily_counts(QDate::currentDate(), 30));
        chart.grab();
        chart_ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("opening the page over %d records (median of %d): %.1f ms\n", kLargeHistory, kRuns,
                median(page_ms));
    std::printf("reading and drawing the 30-day chart over %d records (median of %d): %.1f ms\n",
                kLargeHistory, kRuns, median(chart_ms));
    return 0;
}
