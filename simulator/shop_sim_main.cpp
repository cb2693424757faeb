#include "simulator/command_line.h"
#include "simulator/demo_shop.h"
#include "simulator/sim_accounts.h"
#include "simulator/sim_names.h"
#include "simulator/simulated_marketplace.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

// A session event that shop-sim applies by itself, this long after the first login.
struct ScheduledSessionEvent
{
    SimSessionEvent event;
    std::chrono::seconds after;
};

struct SimOptions
{
    bool help = false;
    int port = 0;
    int shops = 1;
    bool demo = false;
    bool refuse_logins = false;
    std::chrono::milliseconds latency{0};
    SimFault fault = SimFault::none;
    std::optional<std::chrono::milliseconds> trickle_interval;
    SimReplyForm form;
    std::string redirect_base;
    std::vector<ScheduledSessionEvent> session_events; // in the order given
};

template <typename Value> std::string joined(const SimNames<Value>& names)
{
    std::string text;
    for (const auto& entry : names)
        text += (text.empty() ? "" : ", ") + entry.first;
    return text;
}

void print_usage(std::FILE* out, const char* program)
{
    std::fprintf(
        out,
        "usage: %s [--help] [--port N] [--shops N] [--demo] [--latency MS]\n"
        "          [--fault NAME] [--trickle-interval MS] [--shape NAME]...\n"
        "          [--redirect-to URL] [--refuse-logins] [--session-event NAME:SECONDS]...\n"
        "  --port N              listen on 127.0.0.1:N (0, the default, picks a free "
        "port)\n"
        "  --shops N             serve N shops (1), each logged in to by its own name:\n"
        "                        %s, %s, ...\n"
        "  --demo                fill each shop with the demo coupons and visitors\n"
        "  --latency MS          wait MS milliseconds before answering each request\n"
        "  --fault NAME          answer every service call with a fault: %s\n"
        "  --trickle-interval MS pause between the bytes of a trickling body (1000)\n"
        "  --shape NAME          write the replies in this shape (repeatable): %s\n"
        "  --redirect-to URL     redirect every service call to URL followed by its "
        "path;\n"
        "                        this server's own address makes a redirect loop\n"
        "  --refuse-logins       answer the login form without a session; logins kept\n"
        "                        by a browser still work\n"
        "  --session-event NAME:SECONDS\n"
        "                        SECONDS after the first login, do this to the logins "
        "made\n"
        "                        so far (repeatable): %s\n"
        "While it runs, the same events are applied at once by\n"
        "  curl -X POST 'http://127.0.0.1:PORT/sim/session?event=NAME'\n"
        "  end-session     the session ends: the seller page deletes the token cookie and\n"
        "                  asks for a login, service calls get the login page\n"
        "  refuse-session  service calls are redirected to the login page on another "
        "host\n"
        "                  while the cookie remains\n"
        "  renew-session   the session ends, but the seller page renews it from the\n"
        "                  browser's long-lived login cookie\n"
        "  normal          refused sessions are accepted again\n",
        program, sim_numbered_account(1).c_str(), sim_numbered_account(2).c_str(),
        joined(sim_fault_names()).c_str(), joined(sim_reply_form_names()).c_str(),
        joined(sim_session_event_names()).c_str());
}

// "NAME:SECONDS"; nothing when either part is not valid.
std::optional<ScheduledSessionEvent> scheduled_session_event(const std::string& text)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const auto event = sim_value_named(sim_session_event_names(), text.substr(0, colon));
    const auto seconds = whole_number_option(text.c_str() + colon + 1);
    if (!event || !seconds)
        return std::nullopt;
    return ScheduledSessionEvent{*event, std::chrono::seconds(*seconds)};
}

// Waits for a stop signal, applying each scheduled session event when its time after the first
// login comes.
void serve_until_stopped(SimulatedMarketplace& marketplace, const sigset_t& stop_signals,
                         std::vector<ScheduledSessionEvent> events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.after < b.after; });
    std::size_t next = 0;
    // A short step: the first login is not an event that the main thread could wait for.
    timespec step{0, 100'000'000};
    while (next < events.size()) {
        if (sigtimedwait(&stop_signals, nullptr, &step) > 0)
            return;
        const auto first_login = marketplace.sessions().first_login(sim_every_account);
        while (next < events.size() && first_login &&
               std::chrono::steady_clock::now() >= *first_login + events[next].after) {
            marketplace.apply_session_event(events[next++].event);
            std::printf("session event applied\n");
            std::fflush(stdout);
        }
    }
    int received = 0;
    sigwait(&stop_signals, &received);
}

// The options of the command line; nothing when one is unknown or lacks a valid value.
std::optional<SimOptions> parse_options(int argc, char** argv)
{
    SimOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            options.help = true;
            continue;
        }
        if (option == "--demo") {
            options.demo = true;
            continue;
        }
        if (option == "--refuse-logins") {
            options.refuse_logins = true;
            continue;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        const char* value = argv[++i];
        if (option == "--fault") {
            const auto fault = sim_value_named(sim_fault_names(), value);
            if (!fault)
                return std::nullopt;
            options.fault = *fault;
            continue;
        }
        if (option == "--shape") {
            const auto shape = sim_value_named(sim_reply_form_names(), value);
            if (!shape)
                return std::nullopt;
            options.form.*(*shape) = true;
            continue;
        }
        if (option == "--session-event") {
            const auto scheduled = scheduled_session_event(value);
            if (!scheduled)
                return std::nullopt;
            options.session_events.push_back(*scheduled);
            continue;
        }
        if (option == "--redirect-to") {
            options.redirect_base = value;
            continue;
        }
        const auto number = whole_number_option(value);
        if (!number)
            return std::nullopt;
        if (option == "--port")
            options.port = *number;
        else if (option == "--shops" && *number > 0)
            options.shops = *number;
        else if (option == "--latency")
            options.latency = std::chrono::milliseconds(*number);
        else if (option == "--trickle-interval")
            options.trickle_interval = std::chrono::milliseconds(*number);
        else
            return std::nullopt;
    }
    return options;
}

} // namespace

// Serves the simulated marketplace until it is interrupted; see print_usage for the options.
int main(int argc, char** argv)
{
    const auto options = parse_options(argc, argv);
    if (!options || options->help) {
        print_usage(options ? stdout : stderr, argv[0]);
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
        for (int number = 2; number <= options->shops; ++number)
            marketplace.add_shop(sim_numbered_account(number));
        for (const auto& account : marketplace.shop_accounts()) {
            SimShop& shop = marketplace.shop(account);
            if (options->demo)
                load_demo_shop(shop);
            shop.set_reply_form(options->form);
        }
        marketplace.set_latency(options->latency);
        marketplace.set_fault(options->fault);
        marketplace.set_redirect_base(options->redirect_base);
        marketplace.set_logins_refused(options->refuse_logins);
        if (options->trickle_interval)
            marketplace.set_trickle_interval(*options->trickle_interval);
        std::printf("shop-sim listening on %s (seller page %s/seller_admin.htm)\n",
                    marketplace.base_url().c_str(), marketplace.base_url().c_str());
        for (const auto& account : marketplace.shop_accounts())
            std::printf("shop %s\n", account.c_str());
        std::printf("port %d\n", marketplace.port());
        std::fflush(stdout);
        serve_until_stopped(marketplace, stop_signals, options->session_events);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shop-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
