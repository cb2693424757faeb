#include "history/history_csv.h"

#include "history/storage/history_reader.h"

#include <QIODevice>
#include <QSaveFile>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {

// A spreadsheet runs a cell that begins like a formula; a leading apostrophe keeps it a text.
bool looks_like_formula(const QString& text)
{
    static const QString formula_starts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formula_starts.contains(text.front());
}

QByteArray csv_field(const QString& text)
{
    QByteArray field = text.toUtf8();
    if (looks_like_formula(text))
        field.prepend('\'');
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') &&
        !field.contains('\r'))
        return field;
    field.replace("\"", "\"\"");
    return '"' + field + '"';
}

QByteArray csv_line(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csv_field(fields[i]);
    }
    return line + "\r\n";
}

} // namespace

qint64 write_history_csv(const HistoryReader& reader, const HistoryFilter& filter, QIODevice& out)
{
    QSqlQuery query = reader.records(filter, true);
    if (!query.isActive())
        return -1;
    if (out.write("\xEF\xBB\xBF") != 3 || out.write(csv_line(kRecordCaptions)) < 0)
        return -1;
    qint64 count = 0;
    QStringList fields;
    while (query.next()) {
        fields.clear();
        for (qsizetype column = 0; column < kRecordCaptions.size(); ++column)
            fields << query.value(static_cast<int>(column)).toString();
        if (out.write(csv_line(fields)) < 0)
            return -1;
        ++count;
    }
    return count;
}

qint64 export_history_csv(const QString& history_path, const HistoryFilter& filter,
                          const QString& file_path, QString& error)
{
    // The connection lives while the export runs on its thread, and one thread runs one export at
    // a time: the thread's address tells it from those of other exports.
    const HistoryReader reader(
        history_path, QStringLiteral("history_export_%1")
                          .arg(reinterpret_cast<quintptr>(QThread::currentThread()), 0, 16));
    QSaveFile file(file_path);
    if (!reader.is_open()) {
        error = QStringLiteral("发券记录无法读取");
        return -1;
    }
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return -1;
    }
    const qint64 count = write_history_csv(reader, filter, file);
    if (count < 0 || !file.commit()) {
        error = file.errorString();
        return -1;
    }
    return count;
}
