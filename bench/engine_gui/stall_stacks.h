#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// Tells what the window thread was doing when it went without handling events: a watcher thread
// sees the thread's heartbeat fall silent for longer than a threshold and takes the thread's
// stack, several times per gap, with a signal; once the thread beats again the stacks are printed
// to stderr, each frame as module+offset and symbol where the module exports one (a bench linked
// with -rdynamic names its own functions; `addr2line -f -C -e module offset` names the rest).
// Made on the thread it watches.
class StallStacks final
{
  public:
    explicit StallStacks(std::chrono::milliseconds threshold);
    ~StallStacks();
    StallStacks(const StallStacks&) = delete;
    StallStacks& operator=(const StallStacks&) = delete;

    // The watched thread handled an event.
    void beat();

  private:
    void watch();
    void print_stacks(double gap_ms);

    std::chrono::milliseconds m_threshold;
    int m_watched_thread;
    std::atomic<std::int64_t> m_last_beat_ns;
    std::atomic<bool> m_stopping{false};
    std::thread m_watcher;
};
