// Drives the program's own send cycle through many cycles in one process, as a day of unattended
// sending would, and watches what a slow leak or a stuck cycle would show. Each cycle is started
// by the countdown's tick handler with the countdown at its last second; a seeded share of the
// cycles meets a fault of the simulated marketplace (a refused connection behind a redirect, a
// short stall, an error page, a cut-off body, latency, the session revoked and restored
// afterwards). The send history is recorded into a file in a temporary folder, as in the program.
//
// The run log keeps its newest text only and the window's log box its newest lines only, so the
// memory grows until both are full. After ten cycles to warm up, the bench fills both to their
// caps with copies of those cycles' own lines, takes the resident memory there as the baseline
// and then runs the measured cycles. Every 100 cycles it prints the resident memory, its growth
// since the baseline per 1,000 cycles, the live threads, the open descriptors, the cycles that
// completed, those that ended on a fault and the block's longest gap in the window's event
// handling (each cycle measured up to its end). Goals: a growth of at most 0.2 MB per 1,000 cycles,
// judged over at least 2,000 measured cycles (a shorter run prints it without judging it), and no
// gap over 10 ms in any block. Exits 1 when a goal is missed or a cycle did not end.
//
//     soak_bench [--cycles N] [--visitors N] [--seed N] [--fault-percent N]
//
// --cycles counts the measured cycles, 2,000 unless given.

#include "app/program_wiring.h"
#include "bench/engine_gui/event_gap_meter.h"
#include "engine/heap_arenas.h"
#include "history/history_recorder.h"
#include "shop/http_transfer.h"
#include "shop/session_state.h"
#include "simulator/command_line.h"
#include "tests/program_support/program_fixture.h"
#include "ui/main_window.h"
#include "ui/run_log.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct SoakOptions
{
    int cycles = 2000;
    int visitors = 10;
    unsigned seed = 1;
    int fault_percent = 20;
};

enum class Fault
{
    none,
    refused,
    stall,
    error_page,
    cut_off_body,
    latency,
    session_revoked,
};

constexpr std::array kFaults = {Fault::refused,      Fault::stall,   Fault::error_page,
                                Fault::cut_off_body, Fault::latency, Fault::session_revoked};

// A cycle that runs this long is stuck; the bench stops it and counts it.
constexpr int kCycleLimitMs = 120000;

constexpr int kWarmUpCycles = 10;
constexpr int kCyclesPerBlock = 100;
constexpr double kGrowthGoalMbPer1000 = 0.2;
constexpr int kCyclesToJudgeGrowth = 2000;
constexpr double kLongestGapGoalMs = 10.0;

std::optional<SoakOptions> parse_options(int argc, char** argv)
{
    SoakOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const auto value = whole_number_option(argv[i + 1]);
        if (!value)
            return std::nullopt;
        if (option == "--cycles")
            options.cycles = *value;
        else if (option == "--visitors")
            options.visitors = *value;
        else if (option == "--seed")
            options.seed = static_cast<unsigned>(*value);
        else if (option == "--fault-percent")
            options.fault_percent = std::min(*value, 100);
        else
            return std::nullopt;
    }
    if (argc % 2 == 0)
        return std::nullopt;
    return options;
}

double resident_megabytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

long entries_in(const char* directory)
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory))
        ++count;
    return count;
}

// A port on which nothing listens: one the system handed out and that is closed again.
int closed_port()
{
    return SimulatedMarketplace().port();
}

class Soak
{
  public:
    explicit Soak(const SoakOptions& options)
        : m_options(options), m_history(m_history_folder.filePath(QStringLiteral("history.sqlite")),
                                        m_program.run_log()),
          m_random(options.seed), m_refused_port(closed_port())
    {
        m_program.use_history(m_history);
        wire_history(m_program.window(), m_history);
        m_coupon_id = m_program.marketplace().shop().add_coupon(
            {"全天券", 0, 3, "2015-01-30", "2015-02-06", 100000000, 0});
        m_program.fill_coupon_table();
        auto* coupons = m_program.control<QTreeWidget>("超级列表框_优惠券");
        for (int row = 0; row < coupons->topLevelItemCount(); ++row)
            if (coupons->topLevelItem(row)->text(5) == QString::number(m_coupon_id))
                coupons->setCurrentItem(coupons->topLevelItem(row));
        m_program.set_frequency(QStringLiteral("1"));

        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            ++m_stopped_by_watchdog;
            m_program.click("按钮_停止发券");
        });
    }

    int run()
    {
        std::printf("soak: %d cycles of %d visitors, seed %u, a fault in %d%% of the cycles\n",
                    m_options.cycles, m_options.visitors, m_options.seed, m_options.fault_percent);
        for (int cycle = 1; cycle <= kWarmUpCycles; ++cycle)
            run_one_cycle();
        fill_log_to_caps();
        const double baseline_mb = resident_megabytes();
        std::printf("baseline after %d cycles, the log at its caps (%zu bytes of text kept, %d "
                    "lines in the box): %.1f MB\n",
                    kWarmUpCycles, m_program.run_log().since(0).size(),
                    m_program.window().log_box()->document()->blockCount(), baseline_mb);
        std::printf("%7s %9s %16s %8s %5s %10s %9s  %s\n", "cycles", "rss MB", "MB per 1,000",
                    "threads", "fds", "completed", "on fault", "longest gap (goal <= 10 ms)");
        start_block();
        double worst_gap_ms = 0;
        int blocks_missed = 0;
        for (int cycle = 1; cycle <= m_options.cycles; ++cycle) {
            run_one_cycle();
            if (cycle % kCyclesPerBlock == 0 || cycle == m_options.cycles) {
                report(cycle, baseline_mb);
                worst_gap_ms = std::max(worst_gap_ms, m_longest_gap_ms);
                blocks_missed += m_longest_gap_ms > kLongestGapGoalMs;
                start_block();
            }
        }
        const double growth = growth_per_1000(resident_megabytes() - baseline_mb, m_options.cycles);
        m_history.flush();
        std::printf(
            "send history: %.1f MB\n",
            static_cast<double>(QFileInfo(m_history.path()).size() +
                                QFileInfo(m_history.path() + QStringLiteral("-wal")).size()) /
                1048576.0);

        const bool growth_judged = m_options.cycles >= kCyclesToJudgeGrowth;
        const bool growth_met = !growth_judged || growth <= kGrowthGoalMbPer1000;
        std::printf("growth: %+.2f MB per 1,000 cycles over %d cycles (goal <= %.1f MB): %s\n",
                    growth, m_options.cycles, kGrowthGoalMbPer1000,
                    !growth_judged ? "not judged under 2,000 cycles"
                    : growth_met   ? "met"
                                   : "MISSED");
        std::printf("longest event gap: %.1f ms (goal <= %.0f ms): %s\n", worst_gap_ms,
                    kLongestGapGoalMs, blocks_missed == 0 ? "met" : "MISSED");
        if (blocks_missed != 0)
            std::printf("  missed in %d blocks\n", blocks_missed);
        const bool all_ended = m_not_ended == 0 && m_stopped_by_watchdog == 0;
        std::printf("every cycle ended: %s (%d without the countdown armed again, %d stopped as "
                    "stuck)\n",
                    all_ended ? "yes" : "NO", m_not_ended, m_stopped_by_watchdog);
        std::fflush(stdout);
        return all_ended && growth_met && blocks_missed == 0 ? 0 : 1;
    }

  private:
    // Visitors who may all get a coupon again, and no record of the last cycle's requests: the
    // simulator's own growth stays out of the figures.
    void refill_shop()
    {
        SimulatedMarketplace& marketplace = m_program.marketplace();
        marketplace.shop().clear_visitors();
        marketplace.shop().clear_grants();
        marketplace.clear_requests();
        m_program.add_visitors(m_options.visitors);
    }

    Fault pick_fault()
    {
        std::uniform_int_distribution<int> percent(0, 99);
        if (percent(m_random) >= m_options.fault_percent)
            return Fault::none;
        std::uniform_int_distribution<std::size_t> which(0, kFaults.size() - 1);
        return kFaults[which(m_random)];
    }

    void apply(Fault fault)
    {
        SimulatedMarketplace& marketplace = m_program.marketplace();
        switch (fault) {
        case Fault::none:
            break;
        case Fault::refused:
            // Same host, so the session goes along; nothing listens at the port.
            marketplace.set_redirect_base("http://127.0.0.1:" + std::to_string(m_refused_port));
            break;
        case Fault::stall:
            // The session's transfers give up after a second without a byte; the server lets go
            // of the connection a little later.
            marketplace.set_stall_duration(std::chrono::milliseconds(3000));
            marketplace.set_fault(SimFault::stalled_response);
            break;
        case Fault::error_page:
            marketplace.set_fault(SimFault::error_page);
            break;
        case Fault::cut_off_body:
            marketplace.set_fault(SimFault::truncated_body);
            break;
        case Fault::latency:
            marketplace.set_latency(std::chrono::milliseconds(150));
            break;
        case Fault::session_revoked:
            marketplace.sessions().revoke_token(m_program.session().session_state().session_token);
            break;
        }
    }

    void undo(Fault fault)
    {
        SimulatedMarketplace& marketplace = m_program.marketplace();
        marketplace.set_fault(SimFault::none);
        marketplace.set_latency(std::chrono::milliseconds(0));
        if (fault == Fault::refused)
            marketplace.set_redirect_base({});
        if (fault == Fault::session_revoked) {
            // The seller logs in again: a fresh session in place of the revoked one.
            const std::string cookie = marketplace.issue_session_token();
            m_program.session().session_state().set_cookie_header(cookie);
            const auto token_start = cookie.find('=') + 1;
            m_program.session().session_state().session_token =
                cookie.substr(token_start, cookie.find(';') - token_start);
        }
    }

    int eligible_visitors() const
    {
        int eligible = 0;
        for (int i = 1; i <= m_options.visitors; ++i)
            eligible += (i - 1) % 4 != 0 && (i - 1) % 4 != 2;
        return eligible;
    }

    void run_one_cycle()
    {
        refill_shop();
        const Fault fault = pick_fault();
        apply(fault);

        auto* countdown = m_program.control<QTimer>("时钟_倒计时");
        m_program.control<QLabel>("透明标签_成功数")->setText(QString());
        // The countdown at its last second: the next tick starts the cycle.
        m_program.run().state().countdown_elapsed = 59;
        m_gaps.restart();
        m_watchdog.start(kCycleLimitMs);
        m_program.run().countdown_tick();
        m_program.await_cycle_end();
        m_watchdog.stop();
        m_gaps.finish();
        m_longest_gap_ms = std::max(m_longest_gap_ms, m_gaps.longest_ms());
        undo(fault);

        if (!countdown->isActive())
            ++m_not_ended;
        const bool completed = m_program.control<QLabel>("透明标签_成功数")->text() ==
                               QStringLiteral("成功数：") + QString::number(eligible_visitors());
        ++(completed ? m_completed : m_on_fault);
    }

    static double growth_per_1000(double megabytes, int cycles)
    {
        return megabytes * 1000.0 / std::max(cycles, 1);
    }

    // Appends copies of the lines the run log holds now until the log has left out its oldest
    // text and the log box holds all the lines it keeps.
    void fill_log_to_caps()
    {
        RunLog& log = m_program.run_log();
        const QPlainTextEdit& box = *m_program.window().log_box();
        const std::string sample = log.since(0);
        std::vector<std::string> lines;
        for (std::size_t begin = 0, end; (end = sample.find("\r\n", begin)) != std::string::npos;
             begin = end + 2)
            lines.push_back(sample.substr(begin, end - begin));
        if (lines.empty())
            return;
        const auto caps_full = [&log, &box] {
            return log.since(0).size() < log.end() &&
                   box.document()->blockCount() >= box.maximumBlockCount();
        };
        while (!caps_full())
            for (const std::string& line : lines)
                log.append(line, true);
        // The box relays out and rescrolls on events it posted: they run now, not in the first
        // measured cycle.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void start_block()
    {
        m_completed = 0;
        m_on_fault = 0;
        m_longest_gap_ms = 0;
    }

    void report(int cycle, double baseline_mb)
    {
        const double rss = resident_megabytes();
        std::printf("%7d %9.1f %+16.2f %8ld %5ld %10d %9d  %.1f ms%s\n", cycle, rss,
                    growth_per_1000(rss - baseline_mb, cycle), entries_in("/proc/self/task"),
                    entries_in("/proc/self/fd"), m_completed, m_on_fault, m_longest_gap_ms,
                    m_longest_gap_ms <= kLongestGapGoalMs ? "" : " MISSED");
        std::fflush(stdout);
    }

    SoakOptions m_options;
    ProgramFixture m_program;
    QTemporaryDir m_history_folder;
    HistoryRecorder m_history;
    std::mt19937 m_random;
    int m_refused_port;
    long long m_coupon_id = 0;
    EventGapMeter m_gaps;
    QTimer m_watchdog;
    double m_longest_gap_ms = 0;
    int m_completed = 0;
    int m_on_fault = 0;
    int m_not_ended = 0;
    int m_stopped_by_watchdog = 0;
};

} // namespace

int main(int argc, char** argv)
{
    use_one_heap_arena(); // as the program's main() does
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s [--cycles N] [--visitors N] [--seed N] [--fault-percent N]\n",
                     argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return Soak(*options).run();
}
