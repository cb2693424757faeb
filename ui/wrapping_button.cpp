#include "ui/wrapping_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

void WrappingButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(1, 0, -1, 0);
    // Chinese text has no blanks to break at, so it may break between any two characters.
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWrapAnywhere, option.palette, isEnabled(),
                         caption, QPalette::ButtonText);
}
