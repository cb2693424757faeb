#include "history/storage/lost_rows_marker.h"

#include <QByteArray>
#include <QFile>

namespace {

// Wide enough for any count, so that every write covers the same bytes of the file.
constexpr int kCountWidth = 20;

} // namespace

LostRowsMarker::LostRowsMarker(const QString& history_path)
    : m_path(history_path + QStringLiteral("-lost"))
{}

qint64 LostRowsMarker::take_earlier_count()
{
    QFile file(m_path);
    const qint64 earlier =
        file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    file.close();
    write(0);
    return earlier;
}

bool LostRowsMarker::write(qint64 count)
{
    // Never truncated: the new count goes over the old one, in the same bytes.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray text = QByteArray::number(count).rightJustified(kCountWidth, ' ') + '\n';
    return file.write(text) == text.size() && file.flush();
}
