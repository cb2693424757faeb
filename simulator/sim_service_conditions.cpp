/*
 * Stores the latency and fault settings and picks the one a call meets: the shop's own entry if
 * there is one, else the marketplace-wide one.
 */
#include "simulator/sim_service_conditions.h"

void SimServiceConditions::set_latency(std::chrono::milliseconds latency)
{
    std::lock_guard guard(m_lock);
    m_latency = latency;
}

void SimServiceConditions::set_latency(const std::string& shop_name,
                                       std::chrono::milliseconds latency)
{
    std::lock_guard guard(m_lock);
    // An entry stays once made, so a shop set to zero keeps answering at once whatever the
    // marketplace-wide latency becomes.
    m_shop_latencies[shop_name] = latency;
}

void SimServiceConditions::set_fault(SimFault fault, int calls_answered_first)
{
    std::lock_guard guard(m_lock);
    // Setting a fault again also starts its count afresh.
    m_fault = {fault, calls_answered_first};
}

void SimServiceConditions::set_fault(const std::string& shop_name, SimFault fault,
                                     int calls_answered_first)
{
    std::lock_guard guard(m_lock);
    m_shop_faults[shop_name] = {fault, calls_answered_first};
}

std::chrono::milliseconds
SimServiceConditions::latency(const std::optional<std::string>& shop_name) const
{
    std::lock_guard guard(m_lock);
    if (shop_name) {
        const auto own = m_shop_latencies.find(*shop_name);
        if (own != m_shop_latencies.end())
            return own->second;
    }
    return m_latency;
}

SimFault SimServiceConditions::next_fault(const std::optional<std::string>& shop_name)
{
    std::lock_guard guard(m_lock);
    // A pointer, so that the countdown below changes the stored count and not a copy.
    FaultAfterCalls* conditions = &m_fault;
    if (shop_name) {
        const auto own = m_shop_faults.find(*shop_name);
        if (own != m_shop_faults.end())
            conditions = &own->second;
    }
    // With a count of 2 the first two calls get none and the third meets the fault. A shop with
    // its own entry leaves the marketplace-wide count alone.
    if (conditions->calls_answered_first > 0) {
        --conditions->calls_answered_first;
        return SimFault::none;
    }
    return conditions->fault;
}
