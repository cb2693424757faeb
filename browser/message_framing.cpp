#include "browser/message_framing.h"

#include <utility>

MessageFraming::MessageFraming(std::function<void(std::string)> on_message)
    : on_message_(std::move(on_message))
{}

bool MessageFraming::take(std::string_view bytes)
{
    while (!too_large_) {
        const std::size_t end = bytes.find('\0');
        const std::string_view piece = bytes.substr(0, end);
        if (partial_.size() + piece.size() > kLargestMessage) {
            too_large_ = true;
            partial_ = std::string();
            break;
        }
        partial_.append(piece);
        if (end == std::string_view::npos)
            break;
        on_message_(std::exchange(partial_, std::string()));
        bytes.remove_prefix(end + 1);
    }
    return !too_large_;
}
