#pragma once

#include <QDate>
#include <functional>

struct SendRecord;

// Hands a row of the sending phase to the history that start-up installed; without one the row
// goes nowhere. The recorder must return promptly and never throw: the cycle goes on regardless.
void record_send(const SendRecord& record);

// Installs the recorder; an empty function removes it.
void set_send_recorder(std::function<void(const SendRecord&)> recorder);

// The successful sends of `day` that the installed history counts; 0 without one.
int recorded_successes_on(QDate day);

// Installs what counts them; an empty function removes it.
void set_success_counter(std::function<int(QDate)> counter);
