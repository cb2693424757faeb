/*
 * Reads typed numbers, formats percentages and sets timer periods, turning unusable input into 0
 * or a stopped timer.
 */
#include "app/number_text.h"

#include <QTimer>
#include <cctype>
#include <cmath>
#include <cstdlib>

double number_from_text(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    // Hexadecimal, infinity and NaN forms are not numbers to the seller.
    const char* first = begin;
    while (*first == ' ' || *first == '\t')
        ++first;
    if (*first == '+' || *first == '-')
        ++first;
    if (!(std::isdigit(static_cast<unsigned char>(*first)) ||
          (*first == '.' && std::isdigit(static_cast<unsigned char>(first[1])))))
        return 0;
    if (first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
        return 0;
    // Text after the number is ignored: "12abc" gives 12. "1e999" overflows to infinity and gives
    // 0.
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    return std::isfinite(value) ? value : 0;
}

QString percent_text(double value)
{
    // 33.3333 becomes 33.33. For -0.001 rounding gives negative zero, which the comparison below
    // turns into plain 0.
    const double rounded = std::round(value * 100.0) / 100.0;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'g', 13);
}

void set_timer_period(QTimer* timer, int period_ms)
{
    if (period_ms > 0)
        timer->start(period_ms);
    else
        timer->stop();
}
