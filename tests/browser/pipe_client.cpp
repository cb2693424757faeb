#include "tests/browser/pipe_client.h"

#include <thread>

#ifndef _WIN32
#include <dirent.h>
#include <fstream>
#include <sstream>
#endif

bool PipeClient::start(const std::string& program, const std::vector<std::string>& arguments)
{
    pipe_ = DevToolsPipe::start(
        program, arguments,
        [this](std::string message) {
            {
                const std::lock_guard lock(mutex_);
                if (closed_calls_ > 0)
                    ++calls_after_closed_;
                messages_.push_back(std::move(message));
            }
            changed_.notify_all();
        },
        [this] {
            {
                const std::lock_guard lock(mutex_);
                ++closed_calls_;
            }
            changed_.notify_all();
        },
        &error_);
    return pipe_ != nullptr;
}

void PipeClient::call(int id, const std::string& method, const std::string& params)
{
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + '"';
    if (!params.empty())
        message += ",\"params\":" + params;
    pipe_->send(message + '}');
}

std::optional<std::string> PipeClient::reply(int id)
{
    const std::string key = "{\"id\":" + std::to_string(id) + ',';
    std::optional<std::string> found;
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kDeadline, [&] {
        for (const std::string& message : messages_) {
            if (message.starts_with(key)) {
                found = message;
                return true;
            }
        }
        return closed_calls_ > 0;
    });
    return found;
}

std::optional<std::string> PipeClient::ask(int id, const std::string& method,
                                           const std::string& params)
{
    call(id, method, params);
    return reply(id);
}

bool PipeClient::wait_closed()
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [this] { return closed_calls_ > 0; });
}

bool PipeClient::wait_not_running()
{
    return wait_until([this] { return !pipe_->running(); });
}

std::vector<std::string> PipeClient::messages() const
{
    const std::lock_guard lock(mutex_);
    return messages_;
}

int PipeClient::closed_calls() const
{
    const std::lock_guard lock(mutex_);
    return closed_calls_;
}

int PipeClient::calls_after_closed() const
{
    const std::lock_guard lock(mutex_);
    return calls_after_closed_;
}

bool wait_until(const std::function<bool()>& state)
{
    const auto deadline = std::chrono::steady_clock::now() + PipeClient::kDeadline;
    while (!state()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

#ifndef _WIN32
namespace {

// A process's state letter and process group from /proc; state 0 when there is no such process.
std::pair<char, long> state_and_group(long pid)
{
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat_file, line))
        return {0, 0};
    // pid (comm) state ppid pgrp ...: the name may hold blanks and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    long parent = 0;
    long process_group = 0;
    rest >> state >> parent >> process_group;
    return {state, process_group};
}

bool is_live(char state)
{
    return state != 0 && state != 'Z' && state != 'X';
}

} // namespace

bool process_exists(std::int64_t pid)
{
    return state_and_group(static_cast<long>(pid)).first != 0;
}

bool process_runs(std::int64_t pid)
{
    return is_live(state_and_group(static_cast<long>(pid)).first);
}

std::vector<long> live_group_members(std::int64_t group)
{
    std::vector<long> members;
    DIR* folder = opendir("/proc");
    while (const dirent* entry = readdir(folder)) {
        const long pid = std::atol(entry->d_name);
        if (pid <= 0)
            continue;
        const auto [state, process_group] = state_and_group(pid);
        if (process_group == group && is_live(state))
            members.push_back(pid);
    }
    closedir(folder);
    return members;
}
#endif
