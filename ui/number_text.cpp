/*
 * Reads numbers from typed text, writes percentages, and sets timers by a period. Both reading
 * functions rest on one check of how the text begins, made before strtod converts it. They do not
 * convert full-width characters themselves, so such text has to pass through with_ascii_digits
 * first.
 */
#include "ui/number_text.h"

#include <QTimer>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// The number at the start of `bytes`; nothing when they begin with none.
std::optional<double> leading_number(const QByteArray& bytes)
{
    // Hexadecimal, infinity and NaN forms are not numbers to the seller.
    const char* first = bytes.constData();
    while (*first == ' ' || *first == '\t')
        ++first;
    if (*first == '+' || *first == '-')
        ++first;
    // Demands a digit, or a point followed by one: ".5" and "-3" pass, "." and "inf" do not.
    if (!(std::isdigit(static_cast<unsigned char>(*first)) ||
          (*first == '.' && std::isdigit(static_cast<unsigned char>(first[1])))))
        return std::nullopt;
    if (first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
        return std::nullopt;
    const double value = std::strtod(bytes.constData(), nullptr);
    // A number too large for a double, such as "1e999", comes out of strtod as infinity and counts
    // as none.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

double number_from_text(const QString& text)
{
    return leading_number_from_text(text).value_or(0);
}

std::optional<double> leading_number_from_text(const QString& text)
{
    return leading_number(text.toLatin1());
}

QString with_ascii_digits(const QString& text)
{
    QString ascii = text;
    for (QChar& c : ascii) {
        const char16_t code = c.unicode();
        if (code >= u'０' && code <= u'９')
            c = QChar(u'0' + (code - u'０'));
        else if (code == u'．')
            c = QLatin1Char('.');
        else if (code == u'＋')
            c = QLatin1Char('+');
        else if (code == u'－')
            c = QLatin1Char('-');
    }
    return ascii;
}

QString percent_text(double value)
{
    const double rounded = std::round(value * 100.0) / 100.0;
    // A small negative value such as -0.004 rounds to minus zero, which would be written "-0"; it
    // is replaced by plain zero.
    return QString::number(rounded == 0 ? 0.0 : rounded, 'g', 13);
}

void set_timer_period(QTimer* timer, int period_ms)
{
    if (period_ms > 0)
        timer->start(period_ms);
    else
        timer->stop();
}
