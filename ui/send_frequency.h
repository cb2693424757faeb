#pragma once

#include <QString>
#include <optional>

// The send frequency in minutes, as the seller writes it in the frequency box and the settings
// keep it: the number its text begins with ("15分钟" is 15), never under one minute.
inline constexpr double kShortestFrequencyMinutes = 1;

// The frequency that `text` gives, full-width digits read as digits; nothing when it does not
// begin with a number or the number is under one minute.
std::optional<double> frequency_minutes(const QString& text);
// `text` as the box keeps it once the seller has finished editing: with its digits in ASCII, or
// "1" when it gives no frequency.
QString finished_frequency_text(const QString& text);
