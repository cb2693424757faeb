#pragma once

class QPlainTextEdit;

// The lines of the run log that the window holds; older lines are left to the daily log file.
inline constexpr int kLogViewLines = 5000;

// Makes `box` drop its oldest lines beyond the last `lines` as new ones arrive, so that a run of
// many days neither grows the window's memory nor slows each append.
void cap_log_view(QPlainTextEdit& box, int lines = kLogViewLines);
