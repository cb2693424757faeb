#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Splits the bytes a browser writes on its DevTools pipe into whole messages, each ended by a
// NUL, however the reads cut them.
class MessageFraming
{
  public:
    // A browser gone wrong must not take the program's memory with one endless message.
    static constexpr std::size_t kLargestMessage = std::size_t{64} * 1024 * 1024;

    explicit MessageFraming(std::function<void(std::string)> on_message);

    // Hands on every message that `bytes` completes, in order. False once a message grows past
    // kLargestMessage; nothing of it is handed on, and the framing takes nothing more.
    bool take(std::string_view bytes);

  private:
    std::function<void(std::string)> on_message_;
    std::string partial_;
    bool too_large_ = false;
};
