#include "bench/session/process_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Parent, kind and memory of every process.
struct ProcessInfo
{
    int parent = 0;
    int threads = 0;
    // The program the process runs: a browser's pages count in the proportional memory of every
    // process that runs the same browser, ours or not.
    std::string executable;
    // The browser's --type (and --utility-sub-type) from the command line; empty for the program.
    std::string kind;
    // Both in kB as the kernel reports them; 0 when the line could not be read.
    long resident_kb = 0;
    long proportional_kb = 0; // shared pages divided among the processes that share them
};

// The type goes in front and the rest is appended, so the order of these two arguments does not
// matter: "--utility-sub-type=x" before "--type=utility" still gives "utility x".
std::string process_kind(const std::filesystem::path& process)
{
    std::ifstream command_line(process / "cmdline");
    std::string kind;
    std::string argument;
    // The kernel separates the arguments in cmdline with NUL bytes.
    while (std::getline(command_line, argument, '\0')) {
        if (argument.rfind("--type=", 0) == 0)
            kind = argument.substr(7) + kind;
        else if (argument.rfind("--utility-sub-type=", 0) == 0)
            kind += " " + argument.substr(19);
        else if (argument == "--no-zygote-sandbox")
            kind += " (unsandboxed)";
    }
    return kind;
}

std::map<int, ProcessInfo> all_processes()
{
    std::map<int, ProcessInfo> processes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status(entry.path() / "status");
        ProcessInfo info;
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0)
                info.parent = std::atoi(line.c_str() + 5);
            else if (line.rfind("Threads:", 0) == 0)
                info.threads = std::atoi(line.c_str() + 8);
            else if (line.rfind("VmRSS:", 0) == 0)
                info.resident_kb = std::atol(line.c_str() + 6);
        }
        std::ifstream rollup(entry.path() / "smaps_rollup");
        while (std::getline(rollup, line))
            if (line.rfind("Pss:", 0) == 0)
                info.proportional_kb = std::atol(line.c_str() + 4);
        info.kind = process_kind(entry.path());
        std::error_code unreadable;
        info.executable = std::filesystem::read_symlink(entry.path() / "exe", unreadable).string();
        processes[std::stoi(name)] = info;
    }
    return processes;
}

} // namespace

ProcessMemory report_process_memory(const char* moment)
{
    const auto processes = all_processes();
    std::map<int, bool> ours{{getpid(), true}};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, info] : processes)
            if (!ours.count(pid) && ours.count(info.parent))
                grew = ours[pid] = true;
    }
    ProcessMemory summed;
    std::printf("%s\n", moment);
    for (const auto& [pid, unused] : ours) {
        if (!processes.count(pid))
            continue;
        const ProcessInfo& info = processes.at(pid);
        // A zygote's children keep its command line: under the sandbox the zygote proper (one
        // thread), else renderers or utilities started sandboxed.
        const bool zygote_child = info.kind == "zygote" && processes.count(info.parent) &&
                                  processes.at(info.parent).kind == "zygote";
        const std::string kind = pid == getpid()                    ? "program"
                                 : info.kind.empty()                ? "browser"
                                 : zygote_child && info.threads > 1 ? "renderer (zygote's child)"
                                 : zygote_child                     ? "zygote (sandboxed)"
                                                                    : info.kind;
        std::printf("    %-28s RSS %6.1f MB, PSS %6.1f MB\n", kind.c_str(),
                    info.resident_kb / 1024.0, info.proportional_kb / 1024.0);
        summed.resident_mb += info.resident_kb / 1024.0;
        summed.proportional_mb += info.proportional_kb / 1024.0;
    }
    std::printf("    %zu processes, summed RSS %6.1f MB, PSS %6.1f MB\n", ours.size(),
                summed.resident_mb, summed.proportional_mb);
    std::set<std::string> browsers;
    for (const auto& [pid, unused] : ours)
        if (pid != getpid() && processes.count(pid))
            browsers.insert(processes.at(pid).executable);
    const auto others_sharing =
        std::count_if(processes.begin(), processes.end(), [&](const auto& p) {
            return !ours.count(p.first) && browsers.count(p.second.executable) != 0;
        });
    if (others_sharing > 0)
        std::printf("    (PSS lowered: %ld other processes run the same browser)\n",
                    static_cast<long>(others_sharing));
    std::fflush(stdout);
    return summed;
}
