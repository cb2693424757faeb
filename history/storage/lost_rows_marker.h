#pragma once

#include <QString>

// The number of rows the history could not keep, in a small file beside it, so that the next start
// can tell the seller of the gap. The file is made when the history opens, with room for any
// count, and then rewritten in place: a full disk still takes the count, as no new space is needed.
class LostRowsMarker final
{
  public:
    explicit LostRowsMarker(const QString& history_path);

    // The count earlier runs left, which the file then no longer holds: this run counts from 0.
    qint64 take_earlier_count();
    // Keeps `count` as this run's; false when the file could not be written.
    bool write(qint64 count);

  private:
    QString m_path;
};
