#pragma once

// Qt's moc cannot read the coroutine headers, and a class it reads needs no more of a task than
// its name.
#ifndef Q_MOC_RUN

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

// A coroutine that starts when it is first awaited, or when its owner starts it, and hands its
// value to whoever awaits it; one awaits it at a time. Awaiting a task that runs already resumes
// the awaiting one once it has returned. Whoever holds the task owns its frame: destroying a task
// that is suspended ends it where it waits, destroying what its frame holds (the awaits in progress
// included), and it never resumes. A task runs on one thread, the window thread here: only the
// awaits move work elsewhere, and they resume it on the thread it waits on.
template <typename T> class Task;

namespace task_detail {

struct PromiseBase
{
    // Whoever awaits the task; resumed once it has returned. None for a task its owner started.
    std::coroutine_handle<> continuation;
    bool started = false;

    struct FinalAwaiter
    {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) const noexcept
        {
            const std::coroutine_handle<> next = done.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    // The program's coroutines report failures as values; an exception escaping one is a bug.
    [[noreturn]] void unhandled_exception() const noexcept { std::terminate(); }
};

template <typename T> struct Promise : PromiseBase
{
    std::optional<T> value;

    Task<T> get_return_object();
    template <typename U> void return_value(U&& returned)
    {
        value.emplace(std::forward<U>(returned));
    }
    T take() { return std::move(*value); }
};

template <> struct Promise<void> : PromiseBase
{
    Task<void> get_return_object();
    void return_void() const noexcept {}
    void take() const noexcept {}
};

} // namespace task_detail

template <typename T = void> class [[nodiscard]] Task final
{
  public:
    using promise_type = task_detail::Promise<T>;

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Runs the task up to its first suspension; for a task nobody awaits.
    void start() const
    {
        m_handle.promise().started = true;
        m_handle.resume();
    }
    // Holds a coroutine that has returned, or none.
    bool done() const { return !m_handle || m_handle.done(); }
    // Ends the task where it waits, if it has not returned.
    void reset()
    {
        if (m_handle)
            std::exchange(m_handle, {}).destroy();
    }

    auto operator co_await() const noexcept
    {
        struct Awaiter
        {
            std::coroutine_handle<promise_type> task;
            bool await_ready() const noexcept { return task.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) const noexcept
            {
                task.promise().continuation = waiting;
                if (std::exchange(task.promise().started, true))
                    return std::noop_coroutine();
                return task;
            }
            T await_resume() const { return task.promise().take(); }
        };
        return Awaiter{m_handle};
    }

  private:
    std::coroutine_handle<promise_type> m_handle;
};

template <typename T> Task<T> task_detail::Promise<T>::get_return_object()
{
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> task_detail::Promise<void>::get_return_object()
{
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

#endif
