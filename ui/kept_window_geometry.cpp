/*
 * Turns the window's place into one line of text and back, and keeps that line as a single
 * setting. The parser accepts what the writer produces and rejects other forms as a whole, so a
 * caller gets either a complete place or none.
 */
#include "ui/kept_window_geometry.h"

#include "ui/settings_store.h"

#include <QStringList>
#include <array>

namespace {

const QString kSettingName = QStringLiteral("window_geometry");
const QString kMaximized = QStringLiteral("maximized");

} // namespace

std::optional<KeptWindowGeometry> parse_kept_window_geometry(const QString& text)
{
    QStringList parts = text.split(QLatin1Char(','));
    KeptWindowGeometry kept;
    // A fifth part is taken off only when it is the marker; any other leaves five parts, which the
    // count below rejects.
    if (parts.size() == 5 && parts.back() == kMaximized) {
        kept.maximized = true;
        parts.removeLast();
    }
    // An empty text ends here too, as it splits into one empty part.
    if (parts.size() != 4)
        return std::nullopt;
    std::array<int, 4> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[static_cast<int>(i)].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    kept.normal = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
    // Width and height must be above 0; x and y may be negative, as on a screen left of the main
    // one.
    if (kept.normal.isEmpty())
        return std::nullopt;
    return kept;
}

QString kept_window_geometry_text(const KeptWindowGeometry& geometry)
{
    const QRect& normal = geometry.normal;
    QString text = QStringLiteral("%1,%2,%3,%4")
                       .arg(normal.x())
                       .arg(normal.y())
                       .arg(normal.width())
                       .arg(normal.height());
    if (geometry.maximized)
        text += QLatin1Char(',') + kMaximized;
    return text;
}

std::optional<KeptWindowGeometry> read_kept_window_geometry()
{
    return parse_kept_window_geometry(read_setting_text(kSettingName));
}

void write_kept_window_geometry(const KeptWindowGeometry& geometry)
{
    write_setting_text(kSettingName, kept_window_geometry_text(geometry));
}
