#include "browser/outgoing_messages.h"

#include <utility>

void OutgoingMessages::push(std::string message)
{
    {
        const std::lock_guard lock(mutex_);
        if (closed_)
            return;
        pending_.append(message);
        pending_.push_back('\0');
    }
    queued_.notify_one();
}

std::optional<std::string> OutgoingMessages::take()
{
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [this] { return closed_ || !pending_.empty(); });
    if (closed_)
        return std::nullopt;
    return std::exchange(pending_, std::string());
}

void OutgoingMessages::close()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        pending_ = std::string();
    }
    queued_.notify_all();
}
