#pragma once

#include "history/storage/history_store.h"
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

// Writes the send history on a thread of its own, so that the window thread hands a row over in
// constant time and never waits on the disk. Rows are committed in batches, a transaction per at
// most kBatchDelay or kBatchRows rows, so a crash or a power cut loses at most the last batch.
class HistoryWriter final
{
  public:
    static constexpr std::chrono::milliseconds kBatchDelay{250};
    static constexpr std::size_t kBatchRows = 200;

    // How opening the file came out.
    struct Opened
    {
        HistoryStore::Opening opening = HistoryStore::Opening::Failed;
        QString error;
        QString moved_aside_to;
        // Records of earlier runs have lower ids; this run's records start here.
        qint64 first_new_id = 0;
    };

    // Opens `path` on the writer's thread and returns once it is open (or could not be).
    // `on_failure` runs on the writer's thread when a batch cannot be written; nothing is written
    // after that.
    HistoryWriter(const QString& path, std::function<void(const QString& error)> on_failure);
    // Writes what was handed over, then ends the thread.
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
    // Returns once every row handed over so far is committed, or given up, and a removal asked
    // for is done.
    void flush();

  private:
    void run(std::promise<Opened> opened);
    void write_batches(HistoryStore& store);

    QString m_path;
    std::function<void(const QString&)> m_on_failure;
    Opened m_opened;

    std::mutex m_lock;
    std::condition_variable m_wake;    // rows, a removal, a flush or the end
    std::condition_variable m_written; // a batch is done
    std::deque<SendRecord> m_queue;
    std::chrono::steady_clock::time_point m_oldest_queued;
    std::optional<QDate> m_removal;
    std::uint64_t m_handed = 0;
    std::uint64_t m_done = 0;
    std::uint64_t m_flush_until = 0;
    bool m_ending = false;
    bool m_removing = false;

    std::thread m_thread;
};
