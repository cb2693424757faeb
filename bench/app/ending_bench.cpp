// How long the program takes to end once it is asked to (SIGTERM, which takes the same ordered
// ending as a confirmed 退出软件): idle between cycles, and with a coupon send in flight against a
// slow marketplace, where the ending waits for the send's reply. For the send, what matters is the
// time beyond the reply that was still to come. Runs the program itself in a process of its own;
// needs a display (xvfb-run -a). Exits 1 when a median misses its goal: idle under 0.5 s, and a
// send's remaining time plus under 0.5 s.
//
//     ending_bench [--runs N] [--latency-ms N]

#include "simulator/demo_shop.h"
#include "simulator/simulated_marketplace.h"
#include "tests/app/probed_program.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPatienceMs = 120000;
constexpr double kGoalSeconds = 0.5;

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

bool wait_for_send(const SimulatedMarketplace& marketplace)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (Clock::now() < deadline) {
        for (const RecordedRequest& request : marketplace.requests())
            if (request.path == "/rest/coupon-toolkit/sendlive")
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// One ending; the seconds from the signal to the process's end beyond the reply still to come
// (all of them when idle), or nothing when the run went wrong.
std::optional<double> measure_ending(bool send_in_flight, std::chrono::milliseconds latency)
{
    SimulatedMarketplace marketplace;
    load_demo_shop(marketplace.shop());
    ProbedProgram program(marketplace);
    if (!program.start(QStringLiteral("none")) || !program.wait_for_line("logged-in", kPatienceMs))
        return std::nullopt;
    double still_to_come = 0;
    Clock::time_point asked;
    if (send_in_flight) {
        marketplace.set_latency(latency);
        if (!wait_for_send(marketplace))
            return std::nullopt;
        const Clock::time_point send_seen = Clock::now();
        asked = Clock::now();
        still_to_come = std::max(0.0, std::chrono::duration<double>(latency).count() -
                                          seconds_between(send_seen, asked));
    } else {
        if (!program.wait_for_line("cycle-done", kPatienceMs))
            return std::nullopt;
        asked = Clock::now();
    }
    program.send_signal(SIGTERM);
    if (!program.wait_for_end(kPatienceMs) || program.process().exitCode() != 0)
        return std::nullopt;
    const double total = seconds_between(asked, Clock::now());
    std::printf("  %.3f s in all, %.3f s beyond the reply still to come\n", total,
                total - still_to_come);
    return total - still_to_come;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int runs = 5;
    int latency_ms = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--latency-ms") == 0)
            latency_ms = std::max(0, std::atoi(argv[i + 1]));
    }
    bool goals_met = true;
    for (const bool send_in_flight : {false, true}) {
        std::printf(send_in_flight ? "with a send in flight at %d ms latency:\n" : "idle:\n",
                    latency_ms);
        std::vector<double> beyond;
        for (int run = 0; run < runs; ++run) {
            const std::optional<double> seconds =
                measure_ending(send_in_flight, std::chrono::milliseconds(latency_ms));
            if (!seconds) {
                std::printf("  a run went wrong\n");
                return 1;
            }
            beyond.push_back(*seconds);
        }
        const double middle = median(beyond);
        std::printf("  median %.3f s (goal under %.1f s)\n", middle, kGoalSeconds);
        goals_met = goals_met && middle < kGoalSeconds;
    }
    return goals_met ? 0 : 1;
}
