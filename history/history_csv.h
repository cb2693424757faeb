#pragma once

#include <QString>
#include <QtGlobal>

class HistoryReader;
class QIODevice;
struct HistoryFilter;

// Writes the records that `filter` selects, newest first, as CSV for a spreadsheet: UTF-8 with
// a byte-order mark (so that Chinese shows correctly), a caption line, lines ended by CRLF and
// fields quoted as RFC 4180 says. Returns the number of records written, or -1 when reading or
// writing failed.
qint64 write_history_csv(const HistoryReader& reader, const HistoryFilter& filter, QIODevice& out);

// The same into the file `file_path`, reading the history file `history_path` on a connection
// of its own, so that it can run on any thread. The file is replaced only once it is complete.
// Returns the number of records, or -1 with `error` set.
qint64 export_history_csv(const QString& history_path, const HistoryFilter& filter,
                          const QString& file_path, QString& error);
