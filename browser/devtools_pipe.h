#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A browser started by the program with the DevTools protocol on two pipes of its own
// (`--remote-debugging-pipe`): Linux hands it fds 3 and 4, Windows two inheritable handles named
// by `--remote-debugging-io-pipes`, which the start adds. Each message is UTF-8 JSON ended by a
// NUL. The browser and every process it starts end with end() or the destructor.
//
// send() may come from any thread, the handlers included; end() and the destructor from the
// owner's thread only. The handlers run on the pipe's reader thread and must not call end() or
// destroy the pipe.
class DevToolsPipe
{
  public:
    // One whole protocol message (UTF-8 JSON, without its terminating NUL); called on the pipe's
    // own reader thread, in the order the browser wrote them.
    using MessageHandler = std::function<void(std::string message)>;
    // Once, on the reader thread, after the browser closed its end (it exited or crashed), a
    // message grew past the largest one taken, or end() stopped the reader; no message handler
    // call follows it.
    using ClosedHandler = std::function<void()>;

    // Starts `program` with `arguments` (argv[1..]) and the protocol on two pipes; nullptr and a
    // reason in `error` when it could not start. stdin/stdout/stderr of the browser go nowhere
    // (its chatter is not ours to show).
    static std::unique_ptr<DevToolsPipe> start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               MessageHandler on_message, ClosedHandler on_closed,
                                               std::string* error);

    // Queues a message (a NUL is appended) for the pipe's writer thread; never blocks on the
    // browser. Dropped once the browser stopped reading or the pipe ended.
    void send(std::string message);
    // Whether the browser process still runs (not yet reaped).
    bool running() const;
    std::int64_t process_id() const;
    // Ends the browser: waits up to `grace` for it to exit by itself (after Browser.close), then
    // kills it and every process it started (Linux: its own process group, made at the start;
    // Windows: a job object that kills them as it closes), reaps it and closes the pipes. Blocks
    // at most about `grace` plus a few ms. The closed handler has run when it returns.
    void end(std::chrono::milliseconds grace);
    // end(0) if not ended; no handler runs after the destructor returns.
    ~DevToolsPipe();

    DevToolsPipe(const DevToolsPipe&) = delete;
    DevToolsPipe& operator=(const DevToolsPipe&) = delete;

    struct State;

  private:
    explicit DevToolsPipe(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};
