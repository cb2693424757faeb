#include "simulator/demo_shop.h"
#include "simulator/shop_sim_options.h"
#include "simulator/sim_accounts.h"
#include "simulator/simulated_marketplace.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// When `scheduled` is due: its time after the first login it counts from; nothing before that
// login.
std::optional<std::chrono::steady_clock::time_point>
due_time(SimulatedMarketplace& marketplace, const ScheduledSessionEvent& scheduled)
{
    const auto first_login = scheduled.shop
                                 ? marketplace.first_login(sim_numbered_account(*scheduled.shop))
                                 : marketplace.sessions().first_login(sim_every_account);
    if (!first_login)
        return std::nullopt;
    // With 30 seconds given for shop 2 and its first login 40 seconds after the start, the event
    // is due at 70 seconds, whatever the other shops did.
    return *first_login + scheduled.after;
}

void apply(SimulatedMarketplace& marketplace, const ScheduledSessionEvent& scheduled)
{
    if (scheduled.shop) {
        marketplace.apply_session_event(scheduled.event, sim_numbered_account(*scheduled.shop));
        std::printf("session event applied to shop %d\n", *scheduled.shop);
    } else {
        marketplace.apply_session_event(scheduled.event);
        std::printf("session event applied\n");
    }
    // Output into a pipe or file is buffered in blocks; without the flush, a program that reads it
    // would learn of the event much later.
    std::fflush(stdout);
}

// Waits for a stop signal, applying each scheduled session event when its time after the first
// login comes.
void serve_until_stopped(SimulatedMarketplace& marketplace, const sigset_t& stop_signals,
                         std::vector<ScheduledSessionEvent> events)
{
    // Events with equal times keep their order from the command line.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.after < b.after; });
    // A short step: the first login is not an event that the main thread could wait for.
    timespec step{0, 100'000'000};
    while (!events.empty()) {
        // A timeout returns -1 and lets the round go on; a signal number means stop, and the
        // events still left are dropped.
        if (sigtimedwait(&stop_signals, nullptr, &step) > 0)
            return;
        const auto now = std::chrono::steady_clock::now();
        // An event leaves the list in the round that applies it, so it happens once. One whose
        // login never comes stays, and the loop goes on polling until a signal arrives.
        std::erase_if(events, [&](const ScheduledSessionEvent& scheduled) {
            const auto due = due_time(marketplace, scheduled);
            if (!due || now < *due)
                return false;
            apply(marketplace, scheduled);
            return true;
        });
    }
    // With no events left there is nothing to poll for, so the thread sleeps until a signal.
    int received = 0;
    sigwait(&stop_signals, &received);
}

void set_up(SimulatedMarketplace& marketplace, const SimOptions& options)
{
    for (int number = 2; number <= options.shops; ++number)
        marketplace.add_shop(sim_numbered_account(number));
    for (const auto& account : marketplace.shop_accounts()) {
        SimShop& shop = marketplace.shop(account);
        if (options.demo)
            load_demo_shop(shop);
        shop.set_reply_form(options.form);
    }
    marketplace.set_latency(options.latency);
    marketplace.set_fault(options.fault);
    for (const auto& given : options.shop_latencies)
        marketplace.set_latency(sim_numbered_account(given.shop), given.latency);
    for (const auto& given : options.shop_faults)
        marketplace.set_fault(sim_numbered_account(given.shop), given.fault);
    marketplace.set_redirect_base(options.redirect_base);
    marketplace.set_logins_refused(options.refuse_logins);
    marketplace.set_renewal_by_script(options.renew_by_script);
    if (options.trickle_interval)
        marketplace.set_trickle_interval(*options.trickle_interval);
}

} // namespace

// Serves the simulated marketplace until it is interrupted; see print_shop_sim_usage for the
// options.
int main(int argc, char** argv)
{
    const auto options = parse_shop_sim_options(argc, argv);
    // Asked-for help goes to stdout as a success; a command line that could not be read prints the
    // same text to stderr.
    if (!options || options->help) {
        print_shop_sim_usage(options ? stdout : stderr, argv[0]);
        return options ? 0 : 2;
    }
    // The server's threads inherit the blocked signals, so only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    try {
        SimulatedMarketplace marketplace(options->port);
        set_up(marketplace, *options);
        std::printf("shop-sim listening on %s (seller page %s/seller_admin.htm)\n",
                    marketplace.base_url().c_str(), marketplace.base_url().c_str());
        for (const auto& account : marketplace.shop_accounts())
            std::printf("shop %s\n", account.c_str());
        // Asks the marketplace for the port, since the option may be 0 and then does not tell
        // which one was picked.
        std::printf("port %d\n", marketplace.port());
        std::fflush(stdout);
        serve_until_stopped(marketplace, stop_signals, options->session_events);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shop-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
