#pragma once

// How many days of records the history keeps, in the settings store ("history_days"); the
// default when the value is missing or not a whole number of at least one day.
int read_history_days();
void write_history_days(int days);
