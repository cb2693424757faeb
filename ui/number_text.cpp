#include "ui/number_text.h"

#include <QTimer>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// The number at the start of `text` and where it ends; 0 and the start when there is none.
double leading_number(const QByteArray& bytes, const char** end)
{
    const char* begin = bytes.constData();
    *end = begin;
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
    char* number_end = nullptr;
    const double value = std::strtod(begin, &number_end);
    if (!std::isfinite(value))
        return 0;
    *end = number_end;
    return value;
}

} // namespace

double number_from_text(const QString& text)
{
    const char* end = nullptr;
    return leading_number(text.toLatin1(), &end);
}

std::optional<double> whole_number_from_text(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const char* end = nullptr;
    const double value = leading_number(bytes, &end);
    if (end == bytes.constData())
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

QString percent_text(double value)
{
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
