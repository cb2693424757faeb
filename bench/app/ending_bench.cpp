// How long the program takes to end once it is asked to, idle between cycles and with a coupon
// send in flight against a slow marketplace, where the ending waits for the send's reply: for the
// send, what matters is the time beyond the reply that was still to come. Each way out is tried
// (SIGTERM, SIGHUP, the exit button, the close request, the tray's 退出软件), and after each ending
// the history's records of sends are compared with the sends the marketplace received. Runs the
// program itself in a process of its own; needs a display (xvfb-run -a). Exits 1 when a run goes
// wrong, the records and the sends differ, or a median misses its goal: idle under 0.5 s, a send's
// remaining time plus under 0.5 s.
//
//     ending_bench [--runs N] [--latency-ms N]

#include "simulator/demo_shop.h"
#include "simulator/simulated_marketplace.h"
#include "tests/app/ending_checks.h"
#include "tests/app/probed_program.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPatienceMs = 120000;
constexpr double kGoalSeconds = 0.5;

struct WayOut
{
    const char* name;
    const char* probe_ending; // for a line "end" to the probe
    int signal_number;        // else this signal
};

constexpr WayOut kWaysOut[] = {
    {"SIGTERM", "", SIGTERM},      {"SIGHUP", "", SIGHUP},   {"exit button", "button", 0},
    {"close request", "close", 0}, {"tray menu", "tray", 0},
};

// One ending; the seconds from the asking to the process's end beyond the reply still to come
// (all of them when idle), or nothing when the run went wrong or lost a record.
std::optional<double> measure_ending(const WayOut& way, bool send_in_flight,
                                     std::chrono::milliseconds latency)
{
    SimulatedMarketplace marketplace;
    load_demo_shop(marketplace.shop());
    ProbedProgram program(marketplace);
    if (!program.start(QString::fromUtf8(way.probe_ending)) ||
        !program.wait_for_line("logged-in", kPatienceMs))
        return std::nullopt;
    std::chrono::duration<double> still_to_come{0};
    if (send_in_flight) {
        marketplace.set_latency(latency);
        if (!wait_for_request_to(marketplace, kSendPath, kPatienceMs))
            return std::nullopt;
        still_to_come = latency;
    } else if (!program.wait_for_line("cycle-done", kPatienceMs)) {
        return std::nullopt;
    }
    const Clock::time_point asked = Clock::now();
    if (way.signal_number != 0)
        program.send_signal(way.signal_number);
    else
        program.ask_to_end();
    if (!program.wait_for_end(kPatienceMs) || program.process().exitCode() != 0)
        return std::nullopt;
    const std::chrono::duration<double> total = Clock::now() - asked;
    const double beyond = std::max(0.0, (total - still_to_come).count());

    const std::vector<std::string> sent = sent_visitors(marketplace);
    const KeptHistory kept = read_kept_history(program.history_path());
    const bool equal = kept.sent_visitors == sent && kept.integrity == QStringLiteral("ok");
    std::printf("  %-14s %.3f s in all, %.3f s beyond the reply; %zu sends, %zu records of "
                "sends, file %s\n",
                way.name, total.count(), beyond, sent.size(), kept.sent_visitors.size(),
                qPrintable(kept.integrity));
    if (!equal)
        return std::nullopt;
    return beyond;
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
    int runs = 1;
    int latency_ms = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--latency-ms") == 0)
            latency_ms = std::max(0, std::atoi(argv[i + 1]));
    }
    bool goals_met = true;
    for (const bool send_in_flight : {false, true}) {
        if (send_in_flight)
            std::printf("with a send in flight at %d ms latency:\n", latency_ms);
        else
            std::printf("idle:\n");
        std::vector<double> beyond;
        for (int run = 0; run < runs; ++run)
            for (const WayOut& way : kWaysOut) {
                const std::optional<double> seconds =
                    measure_ending(way, send_in_flight, std::chrono::milliseconds(latency_ms));
                if (!seconds) {
                    std::printf("  %s: the run went wrong or lost a record\n", way.name);
                    return 1;
                }
                beyond.push_back(*seconds);
            }
        const double middle = median(beyond);
        std::printf("  median %.3f s beyond (goal under %.1f s)\n", middle, kGoalSeconds);
        goals_met = goals_met && middle < kGoalSeconds;
    }
    return goals_met ? 0 : 1;
}
