/*
 * Holds two replaceable functions that link the sending code to the history; having no lock, they
 * are to be installed and called on one thread.
 */
#include "history/send_recording.h"

#include "history/send_record.h"

#include <utility>

namespace {

std::function<void(const SendRecord&)> installed_recorder;
std::function<int(QDate)> installed_counter;

} // namespace

void record_send(const SendRecord& record)
{
    // Calling an empty std::function would throw.
    if (installed_recorder)
        installed_recorder(record);
}

void set_send_recorder(std::function<void(const SendRecord&)> recorder)
{
    installed_recorder = std::move(recorder);
}

int recorded_successes_on(QDate day)
{
    return installed_counter ? installed_counter(day) : 0;
}

void set_success_counter(std::function<int(QDate)> counter)
{
    installed_counter = std::move(counter);
}
