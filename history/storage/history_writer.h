#pragma once

#include "history/storage/history_store.h"
#include "history/storage/lost_rows_marker.h"
#include "history/storage/send_record.h"

#include <QDate>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Writes the send history on a thread of its own, so that the window thread hands a row over in
// constant time and never waits on the disk. Rows are committed in batches, a transaction per at
// most kBatchDelay or kBatchRows rows, so a crash or a power cut loses at most the last batch.
// Rows that the file refuses (a full disk) are held, in order, and tried again every kRetryDelay
// until the file takes them; beyond kHeldRows rows waiting, further rows are counted as lost, and
// that count is kept beside the file for the next start.
class HistoryWriter final
{
  public:
    static constexpr std::chrono::milliseconds kBatchDelay{250};
    static constexpr std::size_t kBatchRows = 200;
    static constexpr std::chrono::milliseconds kRetryDelay{2000};
    // About a day of rows of a busy shop: 1,000 visitors every 30 minutes is 48,000 rows a day,
    // some 25 MB held in memory.
    static constexpr std::size_t kHeldRows = 50000;

    // How opening the file came out.
    struct Opened
    {
        HistoryStore::Opening opening = HistoryStore::Opening::Failed;
        QString error;
        QString moved_aside_to;
        // Records of earlier runs have lower ids; this run's records start here.
        qint64 first_new_id = 0;
        // Rows that earlier runs handed over and could not keep.
        qint64 lost_before = 0;
        // The sends earlier runs left under way, oldest first.
        std::vector<SendRecord> under_way;
    };

    // What the writer tells, each on the writer's thread.
    struct Events
    {
        // The file refused a batch: its rows and those after it are held. Told once until the
        // writer has caught up.
        std::function<void(const QString& error)> refused;
        // Every row held since the refusal is written; `lost` rows did not fit in the held ones.
        std::function<void(qint64 lost)> caught_up;
        // A batch is committed.
        std::function<void()> written;
    };

    // Opens `path` on the writer's thread and returns once it is open (or could not be).
    HistoryWriter(const QString& path, Events events);
    // Writes what was handed over, unless the file refuses it, then ends the thread. Rows it could
    // not write are counted as lost.
    ~HistoryWriter();
    // The same, before the writer goes: the program's ending closes the history this way. Rows
    // handed over afterwards are not written.
    void close();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    const Opened& opened() const { return m_opened; }
    bool is_open() const;

    void hand_over(SendRecord record);
    // Removes the records of the days before `first_kept_day` once the rows handed over before
    // are written, and gives the space back to the file system.
    void remove_before(QDate first_kept_day);
    // Returns once every row handed over so far is committed, or the file refused it again, and a
    // removal asked for is done or refused; at once after the writer's thread has ended. Any
    // thread may call it.
    void flush();

  private:
    void run(std::promise<Opened> opened);
    void write_batches(HistoryStore& store);
    // Waits until there is something to write or remove, or a flush or the end is asked for.
    void wait_for_work(std::unique_lock<std::mutex>& lock);
    // Writes the rows handed over up to `goal` in batches; false when the file refused one.
    bool write_until(HistoryStore& store, std::uint64_t goal, std::unique_lock<std::mutex>& lock);
    void keep_lost_count(std::unique_lock<std::mutex>& lock);

    QString m_path;
    Events m_events;
    Opened m_opened;
    // Used on the writer's thread only.
    LostRowsMarker m_marker;

    std::mutex m_lock;
    std::condition_variable m_wake;    // rows, a removal, a flush or the end
    std::condition_variable m_flushed; // a flush is served
    // Rows not yet written, oldest first; while the file refuses them, the held ones.
    std::deque<SendRecord> m_queue;
    std::chrono::steady_clock::time_point m_oldest_queued;
    std::optional<QDate> m_removal;
    std::uint64_t m_handed = 0;
    // Rows are written in the order they are handed over: the first m_written of them are in.
    std::uint64_t m_written = 0;
    std::uint64_t m_flushes_asked = 0;
    std::uint64_t m_flushes_served = 0;
    // The last batch was refused; the next try is at m_retry_at.
    bool m_refused = false;
    std::chrono::steady_clock::time_point m_retry_at;
    // The seller was told of a refusal and not yet of catching up: rows handed over up to
    // m_behind_until wait.
    bool m_behind = false;
    std::uint64_t m_behind_until = 0;
    qint64 m_lost = 0;
    qint64 m_lost_when_refused = 0;
    qint64 m_lost_kept = 0;
    bool m_ending = false;
    // The thread writes no more: a flush has nothing to wait for.
    bool m_finished = false;

    std::thread m_thread;
};
