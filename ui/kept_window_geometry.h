#pragma once

#include <QRect>
#include <QString>
#include <optional>

// The main window's place as the seller left it, kept over restarts as the settings store's
// `window_geometry`: "x,y,width,height", followed by ",maximized" when the window was.
struct KeptWindowGeometry
{
    // The place the window takes when it is not maximized.
    QRect normal;
    bool maximized = false;

    bool operator==(const KeptWindowGeometry&) const = default;
};

// The geometry a text of the store holds; none for a text of another form or an empty place.
std::optional<KeptWindowGeometry> parse_kept_window_geometry(const QString& text);
QString kept_window_geometry_text(const KeptWindowGeometry& geometry);

std::optional<KeptWindowGeometry> read_kept_window_geometry();
void write_kept_window_geometry(const KeptWindowGeometry& geometry);
