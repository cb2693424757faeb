#pragma once

#include "simulator/sim_fault.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The latency and the fault that the traffic-tool service's calls meet: marketplace-wide, and for
// each shop given its own, which that shop's calls meet whatever the marketplace-wide ones say.
// Shops are named by their shop name; a call made without a login meets the marketplace-wide
// ones. Every member is safe to call from the server's threads at once.
class SimServiceConditions final
{
  public:
    SimServiceConditions() = default;
    SimServiceConditions(const SimServiceConditions&) = delete;
    SimServiceConditions& operator=(const SimServiceConditions&) = delete;

    void set_latency(std::chrono::milliseconds latency);
    void set_latency(const std::string& shop_name, std::chrono::milliseconds latency);
    // The next `calls_answered_first` calls are answered as usual, and every later one meets
    // `fault`.
    void set_fault(SimFault fault, int calls_answered_first);
    void set_fault(const std::string& shop_name, SimFault fault, int calls_answered_first);

    std::chrono::milliseconds latency(const std::optional<std::string>& shop_name) const;
    // The fault that a call of `shop_name` meets now; the call counts among those answered first.
    SimFault next_fault(const std::optional<std::string>& shop_name);

  private:
    struct FaultAfterCalls
    {
        SimFault fault = SimFault::none;
        int calls_answered_first = 0;
    };

    mutable std::mutex m_lock;
    std::chrono::milliseconds m_latency{0};
    FaultAfterCalls m_fault;
    std::map<std::string, std::chrono::milliseconds> m_shop_latencies;
    std::map<std::string, FaultAfterCalls> m_shop_faults;
};
