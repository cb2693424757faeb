/*
 * Builds JSON by joining strings. message_reply puts its text through json_quoted, so a quote or
 * line break in a message cannot end the literal early.
 */
#include "simulator/json_text.h"

#include <cstdio>

std::string json_quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        default:
            // Without the cast, the bytes of a Chinese character would be negative where char is
            // signed and would be escaped as control characters. A tab becomes a six-character
            // escape, which fits the buffer with its terminator.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

std::string message_reply(const std::string& message, bool success)
{
    return std::string("{\"code\":") + (success ? "200" : "400") +
           ",\"success\":" + (success ? "true" : "false") + ",\"message\":" + json_quoted(message) +
           "}";
}
