#pragma once

#include "simulator/sim_fault.h"
#include "simulator/sim_shop.h"
#include "simulator/simulated_marketplace.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// A session event that shop-sim applies by itself, this long after the first login: to every
// login, or to the logins of the shop numbered `shop` (1 first) after that shop's first login.
struct ScheduledSessionEvent
{
    SimSessionEvent event;
    std::chrono::seconds after;
    std::optional<int> shop;
};

// A latency that the calls of the shop numbered `shop` meet instead of the marketplace-wide one.
struct ShopLatency
{
    int shop;
    std::chrono::milliseconds latency;
};

// A fault that the calls of the shop numbered `shop` meet instead of the marketplace-wide one.
struct ShopFault
{
    int shop;
    SimFault fault;
};

// What shop-sim's command line asks for.
struct SimOptions
{
    bool help = false;
    int port = 0;
    int shops = 1;
    bool demo = false;
    bool refuse_logins = false;
    bool renew_by_script = false;
    std::chrono::milliseconds latency{0};
    SimFault fault = SimFault::none;
    std::vector<ShopLatency> shop_latencies; // in the order given
    std::vector<ShopFault> shop_faults;      // in the order given
    std::optional<std::chrono::milliseconds> trickle_interval;
    SimReplyForm form;
    std::string redirect_base;
    std::vector<ScheduledSessionEvent> session_events; // in the order given
};

// The options of the command line; nothing when one is unknown, lacks a valid value or names a
// shop beyond those served.
std::optional<SimOptions> parse_shop_sim_options(int argc, char** argv);

void print_shop_sim_usage(std::FILE* out, const char* program);
