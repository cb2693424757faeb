#include "simulator/demo_shop.h"
#include "simulator/simulated_marketplace.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

// shop-sim --port N [--demo]: serves the simulated marketplace until it is interrupted.
int main(int argc, char** argv)
{
    int port = 0;
    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--demo") == 0) {
            demo = true;
        } else {
            std::fprintf(stderr, "usage: %s --port N [--demo]\n", argv[0]);
            return 2;
        }
    }
    // The server's threads inherit the blocked signals, so only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    try {
        SimulatedMarketplace marketplace(port);
        if (demo)
            load_demo_shop(marketplace.shop());
        std::printf("shop-sim listening on %s (seller page %s/seller_admin.htm)\n",
                    marketplace.base_url().c_str(), marketplace.base_url().c_str());
        std::printf("port %d\n", marketplace.port());
        std::fflush(stdout);
        int received = 0;
        sigwait(&stop_signals, &received);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shop-sim: %s\n", error.what());
        return 1;
    }
    return 0;
}
