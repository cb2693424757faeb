#pragma once

#include <QString>
#include <optional>

// A text read as a number the way the program's boxes are read: leading blanks, an optional
// sign, digits with an optional decimal part and exponent; whatever follows is ignored. A text
// that does not begin with a number reads as 0.
double number_from_text(const QString& text);
// The number `text` begins with, read as number_from_text reads it; nothing when it begins with
// none.
std::optional<double> leading_number_from_text(const QString& text);

// `text` with the full-width digits, decimal point and signs that a Chinese input method types
// written in ASCII, so that they read as a number; everything else as it is.
QString with_ascii_digits(const QString& text);

// A percentage rounded to two decimals (halves away from zero), written with at most 13
// significant digits and no trailing zeros: 33.33, 50, 12.5.
QString percent_text(double value);

// Starts a timer with the given period in milliseconds, or stops it with period 0.
class QTimer;
void set_timer_period(QTimer* timer, int period_ms);
