#include "browser/devtools_pipe.h"
#include "browser/message_framing.h"
#include "browser/outgoing_messages.h"
#include "browser/pipe_threads.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

// The descriptors the browser reads its commands from and writes its replies to.
constexpr int kBrowserReads = 3;
constexpr int kBrowserWrites = 4;
// The child's ends are moved above these before the start, so that setting up 0 to 4 in the child
// never overwrites one of them.
constexpr int kFirstFreeDescriptor = kBrowserWrites + 1;
constexpr std::size_t kReadSize = 64 * 1024;

class Descriptor
{
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

struct PipeEnds
{
    Descriptor read;
    Descriptor write;
};

std::string failure(const char* what, int error_number)
{
    return std::string(what) + ": " + std::strerror(error_number);
}

bool make_pipe(PipeEnds& ends, std::string* error)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = failure("pipe2", errno);
        return false;
    }
    ends.read.reset(fds[0]);
    ends.write.reset(fds[1]);
    return true;
}

// A copy of `fd` at kFirstFreeDescriptor or above, still closed on exec.
bool move_high(Descriptor& fd, std::string* error)
{
    const int moved = fcntl(fd.get(), F_DUPFD_CLOEXEC, kFirstFreeDescriptor);
    if (moved < 0) {
        *error = failure("fcntl", errno);
        return false;
    }
    fd.reset(moved);
    return true;
}

class SpawnSetup
{
  public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The browser's 0 to 2 on /dev/null, its pipe ends at 3 and 4 and nothing else: ours are
    // closed on exec, and whatever the program itself inherited open is closed as well. In a
    // process group of its own, with the signals as a fresh process has them.
    bool prepare(int browser_reads, int browser_writes, std::string* error)
    {
        int result = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        for (int fd : {1, 2}) {
            if (result == 0)
                result = posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_WRONLY, 0);
        }
        if (result == 0)
            result = posix_spawn_file_actions_adddup2(&actions_, browser_reads, kBrowserReads);
        if (result == 0)
            result = posix_spawn_file_actions_adddup2(&actions_, browser_writes, kBrowserWrites);
        if (result == 0)
            result = posix_spawn_file_actions_addclosefrom_np(&actions_, kFirstFreeDescriptor);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        if (result == 0)
            result = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP |
                                                                POSIX_SPAWN_SETSIGMASK |
                                                                POSIX_SPAWN_SETSIGDEF);
        if (result == 0)
            result = posix_spawnattr_setpgroup(&attributes_, 0);
        if (result == 0)
            result = posix_spawnattr_setsigmask(&attributes_, &none);
        if (result == 0)
            result = posix_spawnattr_setsigdefault(&attributes_, &all);
        if (result != 0)
            *error = failure("posix_spawn set-up", result);
        return result == 0;
    }

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Writing to a browser that stopped reading gives EPIPE in this thread instead of a SIGPIPE that
// would end the program.
void block_broken_pipe_signal()
{
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &broken_pipe, nullptr);
}

} // namespace

struct DevToolsPipe::State
{
    pid_t pid = -1;
    Descriptor to_browser;   // ours to write, non-blocking
    Descriptor from_browser; // ours to read; the reader thread closes it as it ends
    PipeEnds stop;           // written once by end(): the reader and writer stop waiting
    MessageHandler on_message;
    ClosedHandler on_closed;
    OutgoingMessages outgoing;

    mutable std::mutex mutex;
    std::condition_variable reaped_changed;
    bool reaped = false;
    bool ended = false;

    std::thread reader;
    std::thread writer;

    // Whether `fd` became ready for `events` before end() asked the threads to stop.
    bool wait_for(int fd, short events)
    {
        pollfd fds[2] = {{fd, events, 0}, {stop.read.get(), POLLIN, 0}};
        while (poll(fds, 2, -1) < 0) {
            if (errno != EINTR)
                return false;
        }
        return fds[1].revents == 0;
    }

    // Once the browser exited: what it started goes too (its group, while its own number still
    // holds the group), and it is reaped.
    void reap_after_exit()
    {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
               errno == EINTR) {
        }
        {
            const std::lock_guard lock(mutex);
            if (!reaped) {
                kill(-pid, SIGKILL);
                reap_locked();
            }
        }
        reaped_changed.notify_all();
    }

    void reap_locked()
    {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
    }

    void read_messages()
    {
        MessageFraming framing(on_message);
        std::string buffer(kReadSize, '\0');
        bool browser_closed = false;
        while (wait_for(from_browser.get(), POLLIN)) {
            const ssize_t count = read(from_browser.get(), buffer.data(), buffer.size());
            if (count < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (count <= 0) {
                browser_closed = true;
                break;
            }
            if (!framing.take(std::string_view(buffer.data(), static_cast<std::size_t>(count))))
                break;
        }
        // A browser that is still running finds its replies refused from here on.
        from_browser.reset();
        if (browser_closed)
            reap_after_exit();
        on_closed();
    }

    void write_messages()
    {
        block_broken_pipe_signal();
        while (std::optional<std::string> batch = outgoing.take()) {
            std::string_view rest = *batch;
            while (!rest.empty()) {
                const ssize_t count = write(to_browser.get(), rest.data(), rest.size());
                if (count > 0) {
                    rest.remove_prefix(static_cast<std::size_t>(count));
                } else if (errno == EAGAIN) {
                    if (!wait_for(to_browser.get(), POLLOUT))
                        return;
                } else if (errno != EINTR) {
                    // The browser stopped reading: nothing more can reach it.
                    outgoing.close();
                    return;
                }
            }
        }
    }
};

DevToolsPipe::DevToolsPipe(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<DevToolsPipe> DevToolsPipe::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  MessageHandler on_message,
                                                  ClosedHandler on_closed, std::string* error)
{
    std::string ignored;
    if (error == nullptr)
        error = &ignored;
    auto state = std::make_unique<State>();
    PipeEnds commands;
    PipeEnds replies;
    if (!make_pipe(commands, error) || !make_pipe(replies, error) ||
        !make_pipe(state->stop, error) || !move_high(commands.read, error) ||
        !move_high(replies.write, error))
        return nullptr;
    SpawnSetup setup;
    if (!setup.prepare(commands.read.get(), replies.write.get(), error))
        return nullptr;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(),
                                   argv.data(), environ);
    if (result != 0) {
        *error = failure(program.c_str(), result);
        return nullptr;
    }
    // Only the browser holds its ends now: its exit is the end of the replies.
    commands.read.reset();
    replies.write.reset();
    fcntl(commands.write.get(), F_SETFL, fcntl(commands.write.get(), F_GETFL) | O_NONBLOCK);

    state->pid = pid;
    state->to_browser = std::move(commands.write);
    state->from_browser = std::move(replies.read);
    start_pipe_threads(*state, std::move(on_message), std::move(on_closed));
    return std::unique_ptr<DevToolsPipe>(new DevToolsPipe(std::move(state)));
}

void DevToolsPipe::send(std::string message)
{
    state_->outgoing.push(std::move(message));
}

bool DevToolsPipe::running() const
{
    const std::lock_guard lock(state_->mutex);
    if (state_->reaped)
        return false;
    siginfo_t info{};
    const int result =
        waitid(P_PID, static_cast<id_t>(state_->pid), &info, WEXITED | WNOHANG | WNOWAIT);
    return result == 0 && info.si_pid == 0;
}

std::int64_t DevToolsPipe::process_id() const
{
    return state_->pid;
}

void DevToolsPipe::end(std::chrono::milliseconds grace)
{
    State& state = *state_;
    {
        std::unique_lock lock(state.mutex);
        if (state.ended)
            return;
        state.ended = true;
        state.reaped_changed.wait_for(lock, grace, [&state] { return state.reaped; });
        if (!state.reaped)
            kill(-state.pid, SIGKILL);
    }
    state.outgoing.close();
    const char stop = 1;
    while (write(state.stop.write.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    state.writer.join();
    state.reader.join();
    {
        const std::lock_guard lock(state.mutex);
        if (!state.reaped)
            state.reap_locked();
    }
    state.to_browser.reset();
}

DevToolsPipe::~DevToolsPipe()
{
    end(std::chrono::milliseconds(0));
}
