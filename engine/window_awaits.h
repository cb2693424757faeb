#pragma once

#include <QObject>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

// What a Task on the window thread awaits without ever blocking that thread or nesting an event
// loop: the window's event loop resumes the task once the wait is over, and in the meantime runs
// everything else, other tasks included. Destroying a suspended task destroys its await, after
// which nothing resumes it.

// Resumes the task from the window's event loop once `milliseconds` have passed; 0 gives the
// events already waiting their turn first.
class WindowWait final
{
  public:
    explicit WindowWait(int milliseconds) : m_milliseconds(milliseconds) {}
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting);
    void await_resume() const noexcept {}

  private:
    int m_milliseconds;
    // The timer's context: gone with the await, so that a destroyed task is never resumed.
    std::unique_ptr<QObject> m_guard;
};

inline WindowWait wait_on_window_thread(int milliseconds)
{
    return WindowWait(milliseconds);
}

// Lets the window handle the events that are waiting, then resumes the task.
inline WindowWait next_window_turn()
{
    return WindowWait(0);
}

namespace window_await_detail {

// Runs `call` on the window thread from its event loop; callable from any thread.
void post_to_window_thread(std::function<void()> call);

} // namespace window_await_detail

// Runs `work` on a thread of its own and resumes the task on the window thread with its value.
// The work must not touch the window or anything the window thread changes unguarded. Should the
// task be destroyed while the work runs, its await waits the work out (its thread is joined), so
// that no work outlives what it refers to, and the task is not resumed.
template <typename Result> class WorkAwait final
{
  public:
    explicit WorkAwait(std::function<Result()> work)
        : m_work(std::move(work)), m_shared(std::make_shared<Shared>())
    {}
    WorkAwait(const WorkAwait&) = delete;
    WorkAwait& operator=(const WorkAwait&) = delete;
    ~WorkAwait()
    {
        m_shared->abandoned = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_shared->waiting = waiting;
        m_thread = std::thread([shared = m_shared, work = std::move(m_work)] {
            Result result = work();
            {
                const std::scoped_lock lock(shared->lock);
                shared->result.emplace(std::move(result));
            }
            window_await_detail::post_to_window_thread([shared] {
                if (!shared->abandoned)
                    shared->waiting.resume();
            });
        });
    }
    Result await_resume()
    {
        const std::scoped_lock lock(m_shared->lock);
        return std::move(*m_shared->result);
    }

  private:
    struct Shared
    {
        std::mutex lock;
        std::optional<Result> result;
        // Window thread only.
        std::coroutine_handle<> waiting;
        bool abandoned = false;
    };

    std::function<Result()> m_work;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

template <typename Work> auto off_window_thread(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    static_assert(!std::is_void_v<Result>, "the work hands back a value");
    return WorkAwait<Result>(std::function<Result()>(std::move(work)));
}
