#pragma once

#include <QStringList>

class RunLog;

// Start-up's look at the settings before anything else reads or writes them. A damaged settings
// file is set aside and the program goes on without it (see check_settings_file()). Shops are
// kept that the settings no longer list as they should: an entry of the list that cannot be read
// is left out and told by its place, name and group; a shop whose login profile (browser-shop3/)
// or whose own values ([shop3]) are there but which the list lacks, as after a file cut short or
// set aside, is listed again at the end, named after its group, with its login. Nothing on disk
// is removed. Returns the lines to tell the seller, in order; none when all was well.
QStringList look_after_settings();

// Tells `lines` in the run log and, when there are any, once on the desktop (a notice, never a
// box: the seller did not ask for anything).
void tell_settings_found(const QStringList& lines, RunLog& log);
