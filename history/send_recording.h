#pragma once

#include <functional>

struct SendRecord;

// Hands a row of the sending phase to the history that start-up installed; without one the row
// goes nowhere. The recorder must return promptly and never throw: the cycle goes on regardless.
void record_send(const SendRecord& record);

// Installs the recorder; an empty function removes it.
void set_send_recorder(std::function<void(const SendRecord&)> recorder);
