/*
 * Turns the typed send frequency into minutes, and into the text to keep.
 */
#include "ui/send_frequency.h"

#include "ui/number_text.h"

#include <algorithm>

namespace {

constexpr double kTolerance = 1e-7;

} // namespace

std::optional<double> frequency_minutes(const QString& text)
{
    const std::optional<double> minutes = leading_number_from_text(with_ascii_digits(text));
    // The tolerance admits numbers just short of the minimum, which are then raised to it:
    // 0.99999995 gives 1, while 0.999 gives nothing.
    if (!minutes || *minutes - kShortestFrequencyMinutes < -kTolerance)
        return std::nullopt;
    return std::max(*minutes, kShortestFrequencyMinutes);
}

QString finished_frequency_text(const QString& text)
{
    return frequency_minutes(text) ? with_ascii_digits(text) : QStringLiteral("1");
}
