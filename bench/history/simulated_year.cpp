#include "bench/history/simulated_year.h"

#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_store.h"
#include "history/storage/history_writer.h"
#include "history/storage/record_time.h"
#include "history/storage/send_record.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdint>
#include <deque>
#include <iterator>
#include <vector>

namespace {

const QString kConnection = QStringLiteral("bench_year");
// A visitor's rows lie this far apart in a cycle, after the fetch of a thousand visitors' pages.
constexpr int kFetchSeconds = 50;
constexpr int kRowMs = 20;

// Each step can be undone modulo 2^64 (xor with a right shift, multiplication by an odd number),
// so different visitors never get the same value.
std::uint64_t mixed(std::uint64_t n)
{
    n += 0x9e3779b97f4a7c15ULL;
    n = (n ^ (n >> 30)) * 0xbf58476d1ce4e5b9ULL;
    n = (n ^ (n >> 27)) * 0x94d049bb133111ebULL;
    return n ^ (n >> 31);
}

// An account id of the length the service gives, the same for the same visitor.
QString visitor_uv(std::uint64_t visitor)
{
    return QStringLiteral("uv%1").arg(mixed(visitor), 16, 16, QLatin1Char('0'));
}

QString visitor_city(std::uint64_t visitor)
{
    static const QString cities[] = {QStringLiteral("杭州"), QStringLiteral("上海"),
                                     QStringLiteral("北京"), QStringLiteral("广州"),
                                     QStringLiteral("深圳"), QStringLiteral("苏州"),
                                     QStringLiteral("成都"), QStringLiteral("武汉")};
    // The +1 draws the city from another mixed value than the visitor's own id.
    return cities[mixed(visitor + 1) % std::size(cities)];
}

// The program's clock, standing at `now`.
void set_clock(const QDateTime& now)
{
    const QDate day = now.date();
    const QTime time = now.time();
    set_local_clock(
        [value = LocalDateTime{day.year(), day.month(), day.day(), time.hour(), time.minute(),
                               time.second(), time.msec()}] { return value; });
}

// Hands rows to the store in the writer's batches.
class BatchedRows
{
  public:
    explicit BatchedRows(HistoryStore& store) : m_store(store) {}

    void add(SendRecord record)
    {
        m_rows.push_back(std::move(record));
        if (m_rows.size() >= HistoryWriter::kBatchRows)
            write();
    }
    // Also does nothing on an empty batch. Nothing is written on destruction, so the caller must
    // call this after the last add().
    void write()
    {
        if (!m_rows.empty() && !m_store.append_batch(m_rows))
            qFatal("the year could not be written: %s", qPrintable(m_store.error()));
        m_rows.clear();
    }

  private:
    HistoryStore& m_store;
    std::vector<SendRecord> m_rows;
};

} // namespace

YearWritten write_simulated_year(const QString& path, QDate last_day, const YearShop& shop)
{
    QElapsedTimer timer;
    timer.start();
    YearWritten written;
    {
        HistoryStore store(path, kConnection);
        // What the file holds does not depend on syncing each batch; without it a year takes
        // minutes rather than hours.
        QSqlQuery(QSqlDatabase::database(kConnection))
            .exec(QStringLiteral("PRAGMA synchronous=OFF"));
        BatchedRows rows(store);

        // The list the year starts with: visitors served before it.
        std::deque<std::uint64_t> recent;
        std::uint64_t next_visitor = 1;
        while (recent.size() < static_cast<std::size_t>(shop.recent_visitors))
            recent.push_back(next_visitor++);

        // Both ends count: 365 days ending on 2015-12-31 start on 2015-01-01.
        const QDate first_day = last_day.addDays(1 - shop.days);
        // A null date equals no real day, so the very first cycle already runs the removal.
        QDate kept_on;
        for (int day = 0; day < shop.days; ++day) {
            for (int cycle = 0; cycle < shop.cycles_per_day; ++cycle) {
                const QDateTime start(first_day.addDays(day),
                                      QTime(0, 0).addSecs(cycle * 86400 / shop.cycles_per_day));
                set_clock(start);
                // The recorder's once-a-day removal, due with the day's first cycle.
                if (local_today() != kept_on) {
                    // Rows still waiting belong to earlier cycles; they go in first so that the
                    // removal sees them too.
                    rows.write();
                    kept_on = local_today();
                    store.remove_before(kept_on.addDays(1 - kDefaultHistoryDays));
                }
                // The list keeps its length and its ascending order, with the newest visitors at
                // the back.
                for (int i = 0; i < shop.new_per_cycle; ++i) {
                    recent.pop_front();
                    recent.push_back(next_visitor++);
                }
                // In the first cycle with the defaults, next_visitor is 1051 here, so 1001 to 1050
                // are the new ones.
                const std::uint64_t first_new = next_visitor - shop.new_per_cycle;

                const QDateTime sending = start.addSecs(kFetchSeconds);
                QString time_text;
                qint64 time_second = -1;
                for (std::size_t i = 0; i < recent.size(); ++i) {
                    const std::uint64_t visitor = recent[i];
                    const QDateTime shown = sending.addMSecs(static_cast<qint64>(i) * kRowMs);
                    // The text is formatted again only when the second changes: at 20 ms a row, 50
                    // rows share one text.
                    if (shown.toSecsSinceEpoch() != time_second) {
                        time_second = shown.toSecsSinceEpoch();
                        time_text = shown.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    }
                    const bool eligible = visitor % shop.not_eligible_one_in != 0;
                    // With the defaults, five of the 50 new numbers are multiples of ten, which
                    // leaves 45 sends a cycle.
                    const bool sent = eligible && visitor >= first_new;
                    const SendOutcome outcome = !eligible ? SendOutcome::not_eligible
                                                : sent    ? SendOutcome::succeeded
                                                          : SendOutcome::already_sent;
                    rows.add({time_text, QStringLiteral("shop1"), QStringLiteral("青禾小店:客服01"),
                              QStringLiteral("1000123456"), QStringLiteral("满百减十 满100减10"),
                              visitor_uv(visitor), visitor_city(visitor), outcome, sent,
                              sent ? QStringLiteral("发放成功") : QString()});
                    ++written.rows;
                    written.sends += sent;
                }
            }
        }
        // The last batch is rarely full, and it must be in before the checkpoint moves the
        // write-ahead log into the database file.
        rows.write();
        QSqlQuery(QSqlDatabase::database(kConnection))
            .exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // This gives 23:31:20, later than the last row of a default year: 23:30:50 plus 999 × 20 ms is
    // about 23:31:10.
    set_clock(QDateTime(last_day, QTime(23, 30)).addSecs(kFetchSeconds + 30));
    written.seconds = static_cast<double>(timer.elapsed()) / 1000.0;
    return written;
}
