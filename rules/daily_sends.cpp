/*
 * Asks the history afresh for the local day's successes.
 */
#include "rules/daily_sends.h"

#include "history/record_time.h"
#include "history/send_recording.h"

int sends_today()
{
    return recorded_successes_on(local_today());
}
