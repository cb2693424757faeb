#pragma once

// The successful sends of today (local calendar day) that the send history counts, behind the
// daily budget: a restart does not reset it.
int sends_today();
