#include "history/send_recording.h"

#include "history/send_record.h"

#include <utility>

namespace {

std::function<void(const SendRecord&)> installed_recorder;

} // namespace

void record_send(const SendRecord& record)
{
    if (installed_recorder)
        installed_recorder(record);
}

void set_send_recorder(std::function<void(const SendRecord&)> recorder)
{
    installed_recorder = std::move(recorder);
}
