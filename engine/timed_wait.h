#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// Waits on `changed` until `ready` holds, for at most `timeout_ms` when one is given (a negative
// time-out counts as 0); false when the time ran out first.
template <class Ready>
bool wait_until_ready(std::condition_variable& changed, std::unique_lock<std::mutex>& guard,
                      std::optional<int> timeout_ms, Ready ready)
{
    if (!timeout_ms) {
        changed.wait(guard, ready);
        return true;
    }
    return changed.wait_for(guard, std::chrono::milliseconds(std::max(*timeout_ms, 0)), ready);
}
