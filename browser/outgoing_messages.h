#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

// The messages waiting for a pipe's writer thread: whoever sends never waits for the browser.
class OutgoingMessages
{
  public:
    // Queues `message` with its terminating NUL; dropped once the queue is closed.
    void push(std::string message);
    // Waits for queued messages and takes all of them as one text; nullopt once closed.
    std::optional<std::string> take();
    // Drops what is queued and wakes the writer for good.
    void close();

  private:
    std::mutex mutex_;
    std::condition_variable queued_;
    std::string pending_;
    bool closed_ = false;
};
