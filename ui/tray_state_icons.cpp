/*
 * Paints a coloured disc with a white sign over the program's icon. tray_state_icon prepares the
 * painter and draws the disc, then draw_sign adds the sign in the same coordinates. disc_colour
 * and draw_sign both test the lost login before the phase, so colour and sign agree.
 */
#include "ui/tray_state_icons.h"

#include "ui/program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 64;
// The badge sits on the icon's lower right corner, big enough to be read at 16 pixels.
constexpr QRectF kBadge{30, 30, 34, 34};

QColor disc_colour(TrayPhase phase, bool login_lost)
{
    if (login_lost)
        return QColor(0xd3, 0x2f, 0x2f);
    switch (phase) {
    case TrayPhase::running:
        return QColor(0x2e, 0x7d, 0x32);
    case TrayPhase::paused:
        return QColor(0xef, 0x8f, 0x00);
    case TrayPhase::stopped:
        break;
    }
    return QColor(0x75, 0x75, 0x75);
}

// Expects the painter to be scaled to the badge already, and replaces its pen and brush, so it
// must come after the disc.
void draw_sign(QPainter& painter, TrayPhase phase, bool login_lost)
{
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    if (login_lost) {
        painter.drawRoundedRect(QRectF(28, 12, 8, 28), 3, 3);
        painter.drawEllipse(QRectF(27, 44, 10, 10));
        return;
    }
    switch (phase) {
    case TrayPhase::running: {
        QPainterPath triangle;
        triangle.moveTo(24, 16);
        triangle.lineTo(50, 32);
        triangle.lineTo(24, 48);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        return;
    }
    case TrayPhase::paused:
        painter.drawRect(QRectF(20, 18, 9, 28));
        painter.drawRect(QRectF(35, 18, 9, 28));
        return;
    case TrayPhase::stopped:
        painter.drawRect(QRectF(20, 20, 24, 24));
        return;
    }
}

} // namespace

QIcon tray_state_icon(TrayPhase phase, bool login_lost)
{
    QPixmap pixmap = program_icon().pixmap(kSize, kSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc and its sign are drawn in the icon's own 64-pixel square, scaled into the badge.
    painter.translate(kBadge.topLeft());
    // Moving before scaling keeps the offset at 30 full pixels. The factor is 34/64, so the disc's
    // 58 units become about 31 pixels.
    painter.scale(kBadge.width() / kSize, kBadge.height() / kSize);
    painter.setPen(QPen(Qt::white, 5));
    painter.setBrush(disc_colour(phase, login_lost));
    // The inset of 3 leaves room for the half of the 5-wide outline that falls outside the
    // ellipse.
    painter.drawEllipse(QRectF(3, 3, kSize - 6, kSize - 6));
    draw_sign(painter, phase, login_lost);
    // The painter lets go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}
