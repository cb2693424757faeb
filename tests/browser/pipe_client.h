#pragma once

#include "browser/devtools_pipe.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A DevToolsPipe with what its handlers saw, for the tests: the messages in order, the closed
// handler's calls, and waits for a state with a deadline far beyond what any of them takes.
class PipeClient
{
  public:
    static constexpr std::chrono::seconds kDeadline{60};

    // Starts `program`; false (with the reason in error()) when it could not start.
    bool start(const std::string& program, const std::vector<std::string>& arguments);

    // Sends {"id":<id>,"method":<method>[,"params":<params>]}.
    void call(int id, const std::string& method, const std::string& params = "");
    // The first message holding "id":<id> (the peer's replies put it first); nullopt when none
    // came before the deadline or the pipe closed.
    std::optional<std::string> reply(int id);
    // Calls and waits for the reply.
    std::optional<std::string> ask(int id, const std::string& method,
                                   const std::string& params = "");
    // Waits until the closed handler ran; false when it did not before the deadline.
    bool wait_closed();
    // Waits until the browser is no longer running; false when it still runs at the deadline.
    bool wait_not_running();

    std::vector<std::string> messages() const;
    int closed_calls() const;
    // Message handler calls after the closed handler ran.
    int calls_after_closed() const;
    const std::string& error() const { return error_; }
    DevToolsPipe& pipe() { return *pipe_; }
    std::unique_ptr<DevToolsPipe>& owned_pipe() { return pipe_; }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> messages_;
    int closed_calls_ = 0;
    int calls_after_closed_ = 0;
    std::string error_;
    std::unique_ptr<DevToolsPipe> pipe_;
};

// Waits until `state` holds; false when it still does not at PipeClient::kDeadline.
bool wait_until(const std::function<bool()>& state);

// Whether /proc holds the process `pid` (Linux; a zombie counts: it is not reaped).
bool process_exists(std::int64_t pid);
// Whether the process `pid` runs (Linux; a zombie left to its parent does not).
bool process_runs(std::int64_t pid);
// The processes of process group `group` that still run (zombies left to init do not).
std::vector<long> live_group_members(std::int64_t group);
