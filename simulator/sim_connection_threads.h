#pragma once

#include <httplib.h>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// The server's task queue: each connection is served on a thread of its own, so no connection
// waits for a free worker. A fixed pool would let one shop's stalled or slow calls, or the idle
// connections a client keeps alive, hold every worker while other shops' replies wait.
class SimConnectionThreads final : public httplib::TaskQueue
{
  public:
    SimConnectionThreads() = default;
    ~SimConnectionThreads() override;
    SimConnectionThreads(const SimConnectionThreads&) = delete;
    SimConnectionThreads& operator=(const SimConnectionThreads&) = delete;

    void enqueue(std::function<void()> serve_connection) override;
    // Waits for every connection to end; the server has stopped taking new ones.
    void shutdown() override;

  private:
    // Joins the threads whose connection has ended; the caller holds the lock.
    void join_finished();

    std::mutex m_lock;
    std::list<std::thread> m_threads;
    std::vector<std::thread::id> m_finished;
};
