#pragma once

#include "simulator/simulated_marketplace.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The names by which shop-sim's options and the tests call the simulator's settings.

template <typename Value> using SimNames = std::vector<std::pair<std::string, Value>>;

const SimNames<SimFault>& sim_fault_names();

// end-session, refuse-session, renew-session and normal (refused sessions accepted again).
const SimNames<SimSessionEvent>& sim_session_event_names();

// Each switch of SimReplyForm by name.
const SimNames<bool SimReplyForm::*>& sim_reply_form_names();

// The value called `name` in `names`; nothing for an unknown name.
template <typename Value>
std::optional<Value> sim_value_named(const SimNames<Value>& names, const std::string& name)
{
    for (const auto& [known, value] : names) {
        if (known == name)
            return value;
    }
    return std::nullopt;
}
