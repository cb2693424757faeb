#include "history/storage/history_writer.h"

#include <algorithm>
#include <utility>
#include <vector>

HistoryWriter::HistoryWriter(const QString& path, Events events)
    : m_path(path), m_events(std::move(events)), m_marker(path)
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
    if (!is_open())
        return;
    {
        std::lock_guard guard(m_lock);
        if (m_queue.size() >= kHeldRows) {
            ++m_lost;
            return;
        }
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
    const std::uint64_t asked = ++m_flushes_asked;
    m_wake.notify_one();
    m_flushed.wait(lock, [&] { return m_finished || m_flushes_served >= asked; });
}

void HistoryWriter::run(std::promise<Opened> opened)
{
    // The connection is made, used and closed on this thread only, within the writer's life: the
    // writer's address tells it from those of other writers.
    HistoryStore store(
        m_path, QStringLiteral("history_writer_%1").arg(reinterpret_cast<quintptr>(this), 0, 16));
    Opened result;
    result.opening = store.opening();
    result.error = store.error();
    result.moved_aside_to = store.moved_aside_to();
    result.first_new_id = store.next_record_id().value_or(0);
    result.under_way = store.sends_under_way();
    // Nothing is put beside a file that is not the program's to write.
    if (store.is_open())
        result.lost_before = m_marker.take_earlier_count();
    opened.set_value(result);
    write_batches(store);
}

void HistoryWriter::write_batches(HistoryStore& store)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        wait_for_work(lock);
        // A flush or the end wants everything handed over so far; otherwise one batch goes.
        const std::uint64_t flushes = m_flushes_asked;
        const std::uint64_t goal = m_ending || flushes > m_flushes_served
                                       ? m_handed
                                       : m_written + std::min(m_queue.size(), kBatchRows);
        const bool wrote = write_until(store, goal, lock);
        // Records are removed only once the rows before are in.
        if (wrote && m_removal) {
            const QDate first_kept_day = *std::exchange(m_removal, std::nullopt);
            lock.unlock();
            store.remove_before(first_kept_day);
            lock.lock();
        }
        if (m_ending && (m_queue.empty() || !wrote)) {
            m_lost += static_cast<qint64>(m_queue.size());
            m_queue.clear();
        }
        keep_lost_count(lock);
        m_flushes_served = flushes;
        m_finished = m_ending && m_queue.empty();
        m_flushed.notify_all();
        if (m_finished)
            return;
    }
}

void HistoryWriter::wait_for_work(std::unique_lock<std::mutex>& lock)
{
    const auto asked = [&] { return m_ending || m_flushes_asked > m_flushes_served; };
    if (m_refused) {
        // Nothing can go in before the held rows: the next try waits for its time.
        m_wake.wait_until(lock, m_retry_at, asked);
        return;
    }
    m_wake.wait(lock, [&] { return asked() || !m_queue.empty() || m_removal; });
    // A batch gathers rows for a while, unless it is full or someone waits for it.
    if (!m_queue.empty())
        m_wake.wait_until(lock, m_oldest_queued + kBatchDelay,
                          [&] { return asked() || m_queue.size() >= kBatchRows; });
}

bool HistoryWriter::write_until(HistoryStore& store, std::uint64_t goal,
                                std::unique_lock<std::mutex>& lock)
{
    while (m_written < goal) {
        const auto count = static_cast<std::ptrdiff_t>(
            std::min<std::uint64_t>(goal - m_written, static_cast<std::uint64_t>(kBatchRows)));
        // Copies share the rows' texts; the rows stay queued until they are in.
        const std::vector<SendRecord> batch(m_queue.begin(), m_queue.begin() + count);
        lock.unlock();
        const bool committed = store.append_batch(batch);
        lock.lock();
        if (!committed) {
            m_refused = true;
            m_retry_at = std::chrono::steady_clock::now() + kRetryDelay;
            m_behind_until = m_handed;
            if (std::exchange(m_behind, true))
                return false;
            m_lost_when_refused = m_lost;
            lock.unlock();
            m_events.refused(store.error());
            lock.lock();
            return false;
        }
        m_queue.erase(m_queue.begin(), m_queue.begin() + count);
        m_written += static_cast<std::uint64_t>(count);
        m_refused = false;
        // What is left waited as long as this batch did: it goes at once.
        if (!m_queue.empty())
            m_oldest_queued = {};
        const bool caught_up = m_behind && m_written >= m_behind_until;
        if (caught_up)
            m_behind = false;
        const qint64 lost = m_lost - m_lost_when_refused;
        lock.unlock();
        m_events.written();
        if (caught_up)
            m_events.caught_up(lost);
        lock.lock();
    }
    return true;
}

void HistoryWriter::keep_lost_count(std::unique_lock<std::mutex>& lock)
{
    const qint64 lost = m_lost;
    if (lost == m_lost_kept)
        return;
    lock.unlock();
    const bool kept = m_marker.write(lost);
    lock.lock();
    if (kept)
        m_lost_kept = lost;
}
