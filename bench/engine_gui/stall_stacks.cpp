/*
 * A watcher thread polls the time of the last heartbeat and, while it is older than the threshold,
 * signals the watched thread, whose handler stores its own backtrace in the next free slot of a
 * static array. g_taken hands the slots over: the handler raises it, the watcher waits for that
 * rise before going on, and printing sets it back to zero. Symbol lookup and output wait until the
 * beat resumes and run on the watcher, which keeps them out of the handler. The slots and the
 * SIGPROF handler belong to the whole process, so instances alive together would share them.
 */
#include "bench/engine_gui/stall_stacks.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kStacksPerGap = 8;
constexpr int kFramesPerStack = 40;
constexpr auto kSampleInterval = std::chrono::milliseconds(2);
constexpr auto kWatchInterval = std::chrono::microseconds(500);

// Written by the signal handler on the watched thread, read by the watcher once the gap is over;
// one signal is in flight at a time.
std::array<std::array<void*, kFramesPerStack>, kStacksPerGap> g_frames;
std::array<int, kStacksPerGap> g_depths;
std::atomic<int> g_taken{0};

void take_stack(int)
{
    const int slot = g_taken.load(std::memory_order_relaxed);
    if (slot >= kStacksPerGap)
        return;
    g_depths[static_cast<std::size_t>(slot)] =
        backtrace(g_frames[static_cast<std::size_t>(slot)].data(), kFramesPerStack);
    // Released only after the frames and depth are written, so a watcher that acquires the new
    // count reads a complete slot.
    g_taken.store(slot + 1, std::memory_order_release);
}

std::int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void print_frame(void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        std::fprintf(stderr, "    %p\n", address);
        return;
    }
    // Relative to the module's load base: address 0x5234 in a module loaded at 0x5000 prints as
    // +0x234.
    const auto offset = static_cast<char*>(address) - static_cast<char*>(info.dli_fbase);
    int status = 0;
    char* demangled =
        info.dli_sname ? abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status) : nullptr;
    std::fprintf(stderr, "    %s+0x%tx %.160s\n", info.dli_fname, offset,
                 demangled ? demangled : (info.dli_sname ? info.dli_sname : ""));
    std::free(demangled);
}

} // namespace

StallStacks::StallStacks(std::chrono::milliseconds threshold)
    : m_threshold(threshold), m_watched_thread(static_cast<int>(syscall(SYS_gettid))),
      m_last_beat_ns(now_ns())
{
    // backtrace() loads the unwinder on its first call, which a signal handler must not do.
    std::array<void*, 2> warm_up{};
    backtrace(warm_up.data(), static_cast<int>(warm_up.size()));
    struct sigaction action = {};
    action.sa_handler = take_stack;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    // Started last: the watcher reads the fields set above, and a SIGPROF sent before the handler
    // is installed would end the process.
    m_watcher = std::thread([this] { watch(); });
}

StallStacks::~StallStacks()
{
    m_stopping = true;
    m_watcher.join();
}

void StallStacks::beat()
{
    m_last_beat_ns.store(now_ns(), std::memory_order_relaxed);
}

void StallStacks::watch()
{
    const std::int64_t threshold_ns = std::chrono::nanoseconds(m_threshold).count();
    std::int64_t gap_began_ns = 0;
    std::int64_t last_sample_ns = 0;
    while (!m_stopping) {
        const std::int64_t asleep_from = now_ns();
        std::this_thread::sleep_for(kWatchInterval);
        const std::int64_t now = now_ns();
        const std::int64_t last_beat = m_last_beat_ns.load(std::memory_order_relaxed);
        // The watcher ran late as well: the whole process was off the CPU. A gap that ends
        // while the watcher sleeps this way leaves no stack.
        const std::int64_t overslept_ns =
            now - asleep_from - std::chrono::nanoseconds(kWatchInterval).count();
        if (overslept_ns >= threshold_ns)
            std::fprintf(stderr, "the watcher itself was off the CPU for %.1f ms\n",
                         static_cast<double>(overslept_ns) / 1e6);
        // With a 20 ms threshold, a last beat at 100 ms opens the gap at about 120 ms, dated back
        // to 100; a next beat at 150 ms reports 50 ms.
        if (gap_began_ns != 0 && last_beat > gap_began_ns) {
            print_stacks(static_cast<double>(last_beat - gap_began_ns) / 1e6);
            gap_began_ns = 0;
        }
        // Full slots stop the sampling but leave the gap open, so its length is still measured up
        // to the next beat.
        if (now - last_beat < threshold_ns || g_taken.load() >= kStacksPerGap)
            continue;
        if (gap_began_ns == 0)
            gap_began_ns = last_beat;
        if (now - last_sample_ns < std::chrono::nanoseconds(kSampleInterval).count())
            continue;
        last_sample_ns = now;
        const int before = g_taken.load();
        // Aimed at one thread, because a signal sent to the process could run the handler on
        // another thread and record the wrong stack.
        syscall(SYS_tgkill, getpid(), m_watched_thread, SIGPROF);
        // The wait is bounded, at 2000 sleeps of at least 5 us, so a signal that is not handled
        // cannot hang the watcher.
        for (int spin = 0; spin < 2000 && g_taken.load(std::memory_order_acquire) == before; ++spin)
            std::this_thread::sleep_for(std::chrono::microseconds(5));
    }
}

void StallStacks::print_stacks(double gap_ms)
{
    const int taken = g_taken.load(std::memory_order_acquire);
    std::fprintf(stderr, "stall of about %.1f ms, %d stacks:\n", gap_ms, taken);
    for (int stack = 0; stack < taken; ++stack) {
        std::fprintf(stderr, "  stack %d:\n", stack + 1);
        for (int frame = 0; frame < g_depths[static_cast<std::size_t>(stack)]; ++frame)
            print_frame(g_frames[static_cast<std::size_t>(stack)][static_cast<std::size_t>(frame)]);
    }
    g_taken.store(0);
}
