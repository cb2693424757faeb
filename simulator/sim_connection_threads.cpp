/*
 * Runs each connection on a thread of its own and joins it after it ends. A thread reports its id
 * as its last step, and the next enqueue joins those reported; shutdown joins all the rest.
 */
#include "simulator/sim_connection_threads.h"

#include <algorithm>

SimConnectionThreads::~SimConnectionThreads()
{
    shutdown();
}

void SimConnectionThreads::enqueue(std::function<void()> serve_connection)
{
    std::lock_guard guard(m_lock);
    join_finished();
    // The lock is held while the thread is added, so even a very short connection cannot report
    // before its entry is in the list.
    m_threads.emplace_back([this, serve = std::move(serve_connection)] {
        serve();
        std::lock_guard finished_guard(m_lock);
        m_finished.push_back(std::this_thread::get_id());
    });
}

void SimConnectionThreads::shutdown()
{
    std::list<std::thread> threads;
    {
        std::lock_guard guard(m_lock);
        // Joined outside the lock, because each thread needs the lock to report its end.
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard guard(m_lock);
    // These ids belong to threads already joined; join_finished would look for them in vain.
    m_finished.clear();
}

void SimConnectionThreads::join_finished()
{
    for (const std::thread::id id : m_finished) {
        const auto thread = std::find_if(m_threads.begin(), m_threads.end(),
                                         [id](const std::thread& t) { return t.get_id() == id; });
        // A thread that reports its end has nothing left to do but return.
        thread->join();
        m_threads.erase(thread);
    }
    m_finished.clear();
}
