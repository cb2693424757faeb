#include "history/storage/history_writer.h"

#include <QAtomicInt>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

QAtomicInt writer_connections;

} // namespace

HistoryWriter::HistoryWriter(const QString& path,
                             std::function<void(const QString& error)> on_failure)
    : m_path(path), m_on_failure(std::move(on_failure))
{
    std::promise<Opened> opened;
    std::future<Opened> result = opened.get_future();
    m_thread = std::thread(&HistoryWriter::run, this, std::move(opened));
    m_opened = result.get();
}

HistoryWriter::~HistoryWriter()
{
    close();
}

void HistoryWriter::close()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool HistoryWriter::is_open() const
{
    return HistoryStore::usable(m_opened.opening);
}

void HistoryWriter::hand_over(SendRecord record)
{
    {
        std::lock_guard guard(m_lock);
        if (m_queue.empty())
            m_oldest_queued = std::chrono::steady_clock::now();
        m_queue.push_back(std::move(record));
        ++m_handed;
    }
    m_wake.notify_one();
}

void HistoryWriter::remove_before(QDate first_kept_day)
{
    {
        std::lock_guard guard(m_lock);
        m_removal = first_kept_day;
    }
    m_wake.notify_one();
}

void HistoryWriter::flush()
{
    std::unique_lock lock(m_lock);
    const std::uint64_t target = m_handed;
    m_flush_until = std::max(m_flush_until, target);
    m_wake.notify_one();
    m_written.wait(lock, [&] { return m_done >= target && !m_removal && !m_removing; });
}

void HistoryWriter::run(std::promise<Opened> opened)
{
    // The connection is made, used and closed on this thread only.
    HistoryStore store(
        m_path, QStringLiteral("history_writer_%1").arg(writer_connections.fetchAndAddOrdered(1)));
    Opened result;
    result.opening = store.opening();
    result.error = store.error();
    result.moved_aside_to = store.moved_aside_to();
    result.first_new_id = store.next_record_id().value_or(0);
    opened.set_value(result);
    write_batches(store);
}

void HistoryWriter::write_batches(HistoryStore& store)
{
    bool writing = store.is_open();
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [&] { return m_ending || !m_queue.empty() || m_removal; });
        // A batch gathers rows for a while, unless it is full or someone waits for it.
        const auto ready = [&] {
            return m_ending || m_queue.size() >= kBatchRows || m_flush_until > m_done;
        };
        if (!m_queue.empty())
            m_wake.wait_until(lock, m_oldest_queued + kBatchDelay, ready);

        std::vector<SendRecord> batch;
        while (!m_queue.empty() && batch.size() < kBatchRows) {
            batch.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        // What is left waited as long as this batch did: it goes at once.
        if (!m_queue.empty())
            m_oldest_queued = {};
        const std::optional<QDate> removal = std::exchange(m_removal, std::nullopt);
        m_removing = removal.has_value();
        lock.unlock();

        if (writing && !batch.empty() && !store.append_batch(batch)) {
            writing = false;
            m_on_failure(store.error());
        }
        if (writing && removal)
            store.remove_before(*removal);

        lock.lock();
        m_done += batch.size();
        m_removing = false;
        m_written.notify_all();
        if (m_ending && m_queue.empty() && !m_removal)
            return;
    }
}
