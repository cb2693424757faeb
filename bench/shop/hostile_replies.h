#pragma once

#include <string>

// Visitor replies of 5 MB that a hostile or broken service could send: one character repeated
// around and inside the list, and nesting as deep as the reply is long.
inline constexpr int kHostileReplyForms = 12;

// The reply of form `form` (0 to kHostileReplyForms - 1), UTF-8.
std::string hostile_reply(int form);
// What the form holds, in a few words.
const char* hostile_reply_name(int form);
