#include "browser/devtools_pipe.h"
#include "browser/message_framing.h"
#include "browser/outgoing_messages.h"
#include "browser/pipe_threads.h"
#include "browser/windows_command_line.h"
#include "browser/windows_text.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>
#include <windows.h>

namespace {

constexpr DWORD kReadSize = 64 * 1024;

class Handle
{
  public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    void reset(HANDLE handle = nullptr)
    {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = handle;
    }

  private:
    HANDLE handle_ = nullptr;
};

std::string failure(const char* what)
{
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

// A job that kills every process in it once its last handle closes, so the browser's own helper
// processes never outlive the program.
Handle make_job(std::string* error)
{
    Handle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.get() == nullptr ||
        !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        *error = failure("CreateJobObject");
        return Handle();
    }
    return job;
}

// The list of handles a new process inherits: only those named, not every inheritable handle of
// the program.
class InheritedHandles
{
  public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
    ~InheritedHandles()
    {
        if (initialized_)
            DeleteProcThreadAttributeList(list());
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST prepare(std::string* error)
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
            *error = failure("InitializeProcThreadAttributeList");
            return nullptr;
        }
        initialized_ = true;
        if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                       handles_.data(), handles_.size() * sizeof(HANDLE), nullptr,
                                       nullptr)) {
            *error = failure("UpdateProcThreadAttribute");
            return nullptr;
        }
        return list();
    }

  private:
    LPPROC_THREAD_ATTRIBUTE_LIST list()
    {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }

    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    bool initialized_ = false;
};

std::string handle_number(HANDLE handle)
{
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

} // namespace

struct DevToolsPipe::State
{
    Handle process;
    Handle job;
    DWORD process_id = 0;
    Handle to_browser;
    Handle from_browser; // the reader thread closes it as it ends
    MessageHandler on_message;
    ClosedHandler on_closed;
    OutgoingMessages outgoing;
    bool ended = false;

    std::thread reader;
    std::thread writer;

    void read_messages()
    {
        MessageFraming framing(on_message);
        std::string buffer(kReadSize, '\0');
        bool browser_closed = false;
        for (;;) {
            DWORD count = 0;
            if (!ReadFile(from_browser.get(), buffer.data(), kReadSize, &count, nullptr) ||
                count == 0) {
                browser_closed = true;
                break;
            }
            if (!framing.take(std::string_view(buffer.data(), count)))
                break;
        }
        // A browser that is still running finds its replies refused from here on.
        from_browser.reset();
        if (browser_closed) {
            // Once the browser exited, what it started goes too.
            WaitForSingleObject(process.get(), INFINITE);
            TerminateJobObject(job.get(), 1);
        }
        on_closed();
    }

    void write_messages()
    {
        while (std::optional<std::string> batch = outgoing.take()) {
            std::string_view rest = *batch;
            while (!rest.empty()) {
                DWORD count = 0;
                if (!WriteFile(to_browser.get(), rest.data(), static_cast<DWORD>(rest.size()),
                               &count, nullptr)) {
                    // The browser stopped reading: nothing more can reach it.
                    outgoing.close();
                    return;
                }
                rest.remove_prefix(count);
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
    Handle browser_reads;
    Handle browser_writes;
    if (!CreatePipe(browser_reads.out(), state->to_browser.out(), nullptr, 0) ||
        !CreatePipe(state->from_browser.out(), browser_writes.out(), nullptr, 0)) {
        *error = failure("CreatePipe");
        return nullptr;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle nowhere(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                               nullptr));
    if (nowhere.get() == INVALID_HANDLE_VALUE ||
        !SetHandleInformation(browser_reads.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
        !SetHandleInformation(browser_writes.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        *error = failure("handle set-up");
        return nullptr;
    }
    state->job = make_job(error);
    if (state->job.get() == nullptr)
        return nullptr;

    // An inherited handle keeps its number in the child, which Chromium's pipe switch names.
    std::vector<std::string> browser_arguments = {
        "--remote-debugging-io-pipes=" + handle_number(browser_reads.get()) + ',' +
        handle_number(browser_writes.get())};
    browser_arguments.insert(browser_arguments.end(), arguments.begin(), arguments.end());
    std::wstring command_line = to_wide(windows_command_line(program, browser_arguments));

    InheritedHandles inherited({browser_reads.get(), browser_writes.get(), nowhere.get()});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nowhere.get();
    startup.StartupInfo.hStdOutput = nowhere.get();
    startup.StartupInfo.hStdError = nowhere.get();
    startup.lpAttributeList = inherited.prepare(error);
    if (startup.lpAttributeList == nullptr)
        return nullptr;
    PROCESS_INFORMATION created{};
    // Started suspended, so that nothing it starts escapes the job.
    if (!CreateProcessW(to_wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        nullptr, &startup.StartupInfo, &created)) {
        *error = failure(program.c_str());
        return nullptr;
    }
    state->process.reset(created.hProcess);
    Handle thread(created.hThread);
    if (!AssignProcessToJobObject(state->job.get(), created.hProcess)) {
        *error = failure("AssignProcessToJobObject");
        TerminateProcess(created.hProcess, 1);
        return nullptr;
    }
    ResumeThread(thread.get());
    state->process_id = created.dwProcessId;
    start_pipe_threads(*state, std::move(on_message), std::move(on_closed));
    return std::unique_ptr<DevToolsPipe>(new DevToolsPipe(std::move(state)));
}

void DevToolsPipe::send(std::string message)
{
    state_->outgoing.push(std::move(message));
}

bool DevToolsPipe::running() const
{
    return state_->process.get() != nullptr &&
           WaitForSingleObject(state_->process.get(), 0) == WAIT_TIMEOUT;
}

std::int64_t DevToolsPipe::process_id() const
{
    return state_->process_id;
}

void DevToolsPipe::end(std::chrono::milliseconds grace)
{
    State& state = *state_;
    if (state.ended)
        return;
    state.ended = true;
    const auto longest = std::chrono::milliseconds(INFINITE - 1);
    WaitForSingleObject(state.process.get(), static_cast<DWORD>(std::min(grace, longest).count()));
    // Every process of the job ends, so every holder of the browser's pipe ends: the blocked
    // reads and writes return.
    TerminateJobObject(state.job.get(), 1);
    WaitForSingleObject(state.process.get(), INFINITE);
    state.outgoing.close();
    state.writer.join();
    state.reader.join();
    state.to_browser.reset();
    state.job.reset();
}

DevToolsPipe::~DevToolsPipe()
{
    end(std::chrono::milliseconds(0));
}
