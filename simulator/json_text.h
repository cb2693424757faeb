#pragma once

#include <string>

// A UTF-8 text as a JSON string literal, quotes included.
std::string json_quoted(const std::string& text);

// A reply of the traffic-tool service that carries only a message.
std::string message_reply(const std::string& message, bool success);
