// Figures of the send history on files in a folder made in the current directory: the time the
// window thread spends handing one visitor row to the history, the writer's sustained rows per
// second, the file's size per million records with the time to open the 发券记录 page and to draw
// its chart over them, and the same for a simulated year of a 1,000-visitor shop at 30-minute
// cycles, with what takes the space in that file.
//
//     history_bench [--year-only] [--year-file PATH]
//
// --year-only measures the year alone; --year-file writes the year's file at PATH and leaves it
// there (for history_page_view) instead of in the folder that is removed at the end.

#include "bench/history/simulated_year.h"
#include "history/history_chart.h"
#include "history/history_page.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "history/storage/history_store.h"
#include "history/storage/history_writer.h"
#include "history/storage/record_time.h"
#include "history/storage/send_record.h"
#include "ui/run_log.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Rows handed over as a cycle of a 1,000-visitor shop hands them, twenty times.
constexpr int kCycleRows = 1000;
constexpr int kTimedCycles = 20;
constexpr int kWriterRows = 100000;
constexpr int kLargeHistory = 1000000;
constexpr int kFillBatch = 10000;
constexpr int kRuns = 5;

// A record of visitor `i` shown at `at`; every fourth one a visitor sent nothing.
SendRecord sample(int i, const QDateTime& at)
{
    constexpr SendOutcome outcomes[] = {SendOutcome::not_eligible, SendOutcome::succeeded,
                                        SendOutcome::already_sent, SendOutcome::succeeded};
    const SendOutcome outcome = outcomes[i % 4];
    return {at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("shop1"),
            QStringLiteral("青禾小店:客服01"),
            QStringLiteral("1000123456"),
            QStringLiteral("满百减十 满100减10"),
            QStringLiteral("uv%1abcdef0123456789").arg(i),
            QStringLiteral("杭州"),
            outcome,
            outcome != SendOutcome::not_eligible,
            outcome == SendOutcome::succeeded ? QStringLiteral("发放成功") : QString()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double megabytes(qint64 bytes)
{
    return static_cast<double>(bytes) / 1048576.0;
}

// The file with its journal, as the page counts it.
qint64 history_size(const QString& path)
{
    qint64 size = 0;
    for (const char* suffix : {"", "-wal"})
        size += QFileInfo(path + QString::fromLatin1(suffix)).size();
    return size;
}

double elapsed_ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void report_window_thread_cost(const QString& path)
{
    RunLog log;
    HistoryRecorder recorder(path, log);
    const QDateTime at = QDateTime::currentDateTime();
    std::vector<double> per_row;
    QElapsedTimer timer;
    for (int cycle = 0; cycle < kTimedCycles; ++cycle) {
        for (int i = 0; i < kCycleRows; ++i) {
            const SendRecord record = sample(cycle * kCycleRows + i, at);
            timer.start();
            recorder.record(record);
            per_row.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e3);
        }
        QApplication::processEvents();
    }
    recorder.flush();
    std::printf("window thread, recording one row (%d rows in cycles of %d): median %.2f us, "
                "slowest %.1f us\n",
                kTimedCycles * kCycleRows, kCycleRows, median(per_row),
                *std::max_element(per_row.begin(), per_row.end()));
}

// Hands `rows` records to a new history's writer at once and waits until they are written.
void report_writer_rate(const QString& path, const char* what, int rows,
                        SendRecord (*record_of)(int))
{
    RunLog log;
    HistoryRecorder recorder(path, log);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i)
        recorder.record(record_of(i));
    const double handed_ms = elapsed_ms(timer);
    recorder.flush();
    const double written_ms = elapsed_ms(timer);
    std::printf("writer, %d %s (batches of %zu, synchronous=FULL): %.0f rows/s (handed over in "
                "%.0f ms, written in %.0f ms)\n",
                rows, what, HistoryWriter::kBatchRows, rows * 1000.0 / written_ms, handed_ms,
                written_ms);
}

SendRecord new_visitor(int i)
{
    static const QDateTime at = QDateTime::currentDateTime();
    return sample(i, at);
}

// The same thousand visitors sent nothing again and again on one day: counted, not added.
SendRecord repeat_visitor(int i)
{
    static const QDateTime at = QDateTime::currentDateTime();
    SendRecord record = sample((i % kCycleRows) * 4 + 2, at);
    record.sent = false;
    record.reply.clear();
    return record;
}

struct PageTimes
{
    double page_ms = 0;
    double chart_ms = 0;
};

// Opens the 发券记录 page on the history at `path`, and reads and draws its 30-day chart, each
// `kRuns` times; the medians.
PageTimes time_page_and_chart(const QString& path)
{
    RunLog log;
    HistoryRecorder recorder(path, log);
    recorder.flush();
    std::vector<double> page_ms;
    std::vector<double> chart_ms;
    QElapsedTimer timer;
    for (int run = 0; run < kRuns; ++run) {
        timer.start();
        {
            HistoryPage page(recorder);
            page.resize(712, 459);
            page.show();
            QApplication::processEvents();
            page.grab();
            page_ms.push_back(elapsed_ms(timer));
            if (page.findChild<QTableView*>()->model()->rowCount() == 0)
                std::printf("the page showed no rows\n");
        }

        HistoryChart chart;
        chart.resize(692, 165);
        const HistoryReader reader(path, QStringLiteral("bench_reader"));
        timer.start();
        chart.show_days(reader.daily_counts(local_today(), 30));
        chart.grab();
        chart_ms.push_back(elapsed_ms(timer));
    }
    return {median(page_ms), median(chart_ms)};
}

// A million records, one a visitor, spread over the 60 days up to today, in large transactions.
void fill_large_history(const QString& path)
{
    const QString connection = QStringLiteral("bench_filler");
    HistoryStore filler(path, connection);
    QSqlQuery(QSqlDatabase::database(connection)).exec(QStringLiteral("PRAGMA synchronous=OFF"));
    const QDateTime start = QDateTime::currentDateTime().addDays(-59);
    std::vector<SendRecord> batch;
    for (int i = 0; i < kLargeHistory; ++i) {
        batch.push_back(
            sample(i, start.addSecs(static_cast<qint64>(i) * 59 * 86400 / kLargeHistory)));
        if (batch.size() == kFillBatch || i + 1 == kLargeHistory) {
            filler.append_batch(batch);
            batch.clear();
        }
    }
    QSqlQuery(QSqlDatabase::database(connection))
        .exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void report_large_history(const QString& path)
{
    fill_large_history(path);
    std::printf("file size: %.1f MB per million records\n", megabytes(history_size(path)));
    const PageTimes times = time_page_and_chart(path);
    std::printf("opening the page over %d records (median of %d): %.1f ms\n", kLargeHistory, kRuns,
                times.page_ms);
    std::printf("reading and drawing the 30-day chart over %d records (median of %d): %.1f ms\n",
                kLargeHistory, kRuns, times.chart_ms);
}

// What takes the space in the file, per table and index, when SQLite can tell.
void report_space(const QString& path)
{
    const HistoryReader reader(path, QStringLiteral("bench_space"));
    QSqlQuery query(reader.database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT name, SUM(pgsize), SUM(ncell) FROM dbstat"
                                   " GROUP BY name ORDER BY 2 DESC"))) {
        std::printf("  (this SQLite has no dbstat table to tell what takes the space)\n");
        return;
    }
    while (query.next())
        std::printf("  %-24s %8.1f MB  %10lld entries\n", qPrintable(query.value(0).toString()),
                    megabytes(query.value(1).toLongLong()), query.value(2).toLongLong());
}

void report_year(const QString& path)
{
    const YearShop shop;
    const YearWritten written = write_simulated_year(path, QDate::currentDate(), shop);
    qint64 records = 0;
    {
        const HistoryReader reader(path, QStringLiteral("bench_count"));
        QSqlQuery count(reader.database());
        if (count.exec(QStringLiteral("SELECT count(*) FROM records")) && count.next())
            records = count.value(0).toLongLong();
    }
    std::printf("a year of a %d-visitor shop, %d cycles a day, %d new visitors a cycle: %lld "
                "visitor rows, %lld sends, %lld records, written through the store's batches "
                "in %.0f s\n",
                shop.recent_visitors, shop.cycles_per_day, shop.new_per_cycle,
                static_cast<long long>(written.rows), static_cast<long long>(written.sends),
                static_cast<long long>(records), written.seconds);
    std::printf("year file size: %.1f MB\n", megabytes(history_size(path)));
    report_space(path);
    const PageTimes times = time_page_and_chart(path);
    std::printf("opening the page on the year (median of %d): %.1f ms\n", kRuns, times.page_ms);
    std::printf("reading and drawing the 30-day chart on the year (median of %d): %.1f ms\n", kRuns,
                times.chart_ms);
}

} // namespace

int main(int argc, char** argv)
{
    bool year_only = false;
    QString year_file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--year-only") == 0) {
            year_only = true;
        } else if (std::strcmp(argv[i], "--year-file") == 0 && i + 1 < argc) {
            year_file = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--year-only] [--year-file PATH]\n", argv[0]);
            return 2;
        }
    }
    // Each figure as it comes, also into a file: the whole run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Settings of its own: the seller's days of history are not the benchmark's to use.
    QCoreApplication::setOrganizationName(QStringLiteral("qinghe-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("history_bench"));
    QTemporaryDir directory(QDir::current().filePath(QStringLiteral("history-bench-XXXXXX")));
    const auto file = [&directory](const char* name) {
        return directory.filePath(QString::fromLatin1(name));
    };
    if (!year_only) {
        report_window_thread_cost(file("per-row.sqlite"));
        report_writer_rate(file("new.sqlite"), "new records", kWriterRows, new_visitor);
        report_writer_rate(file("repeats.sqlite"), "repeats counted", kWriterRows, repeat_visitor);
        report_large_history(file("million.sqlite"));
    }
    if (year_file.isEmpty()) {
        report_year(file("year.sqlite"));
    } else {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(year_file + QString::fromLatin1(suffix));
        report_year(year_file);
    }
    return 0;
}
