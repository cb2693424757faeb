/*
 * Turns the seller's texts into SendRules and answers whether a time or a visitor passes them.
 * parse_send_rules() reads the limit, the hours and the visit count in that order and stops at the
 * first bad text, recording the reason and the rule's key; the lists come last because they cannot
 * fail. Callers must check sound() before using the rules, which are only partly filled after a
 * problem.
 */
#include "rules/send_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Lists are written with ASCII or Chinese commas; blanks around an entry and empty entries go.
QStringList list_entries(const QString& text)
{
    // Built once and reused, as are the other static expressions here.
    static const QRegularExpression separators(QStringLiteral("[,，]"));
    QStringList entries;
    for (const QString& entry : text.split(separators)) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            entries << trimmed;
    }
    return entries;
}

// Digits, colons and dashes as a Chinese input method types them (full width) read as ASCII.
QString half_width(const QString& text)
{
    // Compatibility normalization also folds the full-width colon, so ９：００ becomes 9:00.
    return text.normalized(QString::NormalizationForm_KC).trimmed();
}

// A count the seller may leave empty (0); otherwise a whole number, never negative.
std::optional<int> count_from(const QString& text, const QString& caption, ParsedRules& parsed,
                              const char* rule)
{
    // Parsing uses the normalized text, while the messages quote what the seller typed.
    const QString trimmed = half_width(text);
    if (trimmed.isEmpty())
        return 0;
    bool number = false;
    const int value = trimmed.toInt(&number);
    // toInt() fails on overflow as well as on other text, so the expressions below only choose the
    // message: -5 is negative, 3000000000 is over the maximum, 1.5 is no whole number.
    if (number && value >= 0)
        return value;
    static const QRegularExpression negative(QStringLiteral("^-\\s*\\d+$"));
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    if (negative.match(trimmed).hasMatch())
        parsed.problem = QStringLiteral("%1不能是负数：%2").arg(caption, text.trimmed());
    else if (digits.match(trimmed).hasMatch())
        parsed.problem = QStringLiteral("%1超过上限（最大 %2）：%3")
                             .arg(caption)
                             .arg(std::numeric_limits<int>::max())
                             .arg(text.trimmed());
    else
        parsed.problem = QStringLiteral("%1须是 0 或正整数：%2").arg(caption, text.trimmed());
    parsed.problem_rule = QString::fromLatin1(rule);
    return std::nullopt;
}

// "HH:MM-HH:MM"; 24:00 may end a range.
std::optional<SendHours> hours_from(const QString& text)
{
    // Hours may have one digit but minutes need two, and a tilde serves as well as a dash:
    // 9:00~22:00 is accepted, 9:0-22:00 is not.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*[-－~～]\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch match = form.match(half_width(text));
    if (!match.hasMatch())
        return std::nullopt;
    const int start_hour = match.captured(1).toInt();
    const int start_minute = match.captured(2).toInt();
    const int end_hour = match.captured(3).toInt();
    const int end_minute = match.captured(4).toInt();
    // An end of 24:00 passes and becomes minute 1440, while 24:30 and a start of 24:00 are
    // refused.
    if (start_hour > 23 || start_minute > 59 || end_minute > 59 || end_hour > 24 ||
        (end_hour == 24 && end_minute != 0))
        return std::nullopt;
    // 22:00-02:00 gives 1320 and 120; the smaller end is kept, and contains() takes it as crossing
    // midnight.
    const SendHours hours{start_hour * 60 + start_minute, end_hour * 60 + end_minute};
    // The same start and end would leave it open whether the whole day or none is meant; from
    // 00:00 to 24:00 is the whole day.
    if (hours.start == hours.end % kMinutesPerDay && hours.end != kMinutesPerDay)
        return std::nullopt;
    return hours;
}

} // namespace

bool SendHours::contains(int minute_of_day) const
{
    if (start < end)
        return minute_of_day >= start && minute_of_day < end;
    // With 1320 and 120, minute 1380 (23:00) passes the first test and 60 (01:00) the second; 120
    // and 720 pass neither.
    return minute_of_day >= start || minute_of_day < end;
}

QString SendHours::text() const
{
    // Pads both parts to two digits, so 540 and 1320 read 09:00-22:00, a form hours_from() accepts
    // again.
    const auto clock = [](int minutes) {
        return QStringLiteral("%1:%2")
            .arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    return clock(start) + QLatin1Char('-') + clock(end);
}

bool SendRules::sends_at(int hour, int minute) const
{
    // Without hours every time passes.
    return !hours || hours->contains(hour * 60 + minute);
}

bool SendRules::targets(const QString& city, const QString& referrer, const QString& visits) const
{
    // The rule's name is sought inside the visitor's city, so 杭州 matches 杭州市 but not the other way
    // round.
    const auto in_city = [&city](const QString& name) {
        return city.contains(name, Qt::CaseInsensitive);
    };
    // An empty city fails a set list, as it contains no name.
    if (!only_cities.isEmpty() && std::none_of(only_cities.begin(), only_cities.end(), in_city))
        return false;
    // Tested even after a match above, so a city on both lists is excluded.
    if (std::any_of(exclude_cities.begin(), exclude_cities.end(), in_city))
        return false;
    // A record without a visit count counts no visits.
    if (min_visits > 0 && visits.trimmed().toInt() < min_visits)
        return false;
    // Unlike cities, a referrer must equal a whole entry, apart from case and outer blanks.
    return referrers.isEmpty() || referrers.contains(referrer.trimmed(), Qt::CaseInsensitive);
}

ParsedRules parse_send_rules(const RuleTexts& texts)
{
    ParsedRules parsed;
    const auto limit =
        count_from(texts.daily_limit, QStringLiteral("每日发券上限"), parsed, "daily_limit");
    if (!limit)
        return parsed;
    parsed.rules.daily_limit = *limit;

    // A blank text leaves hours unset; hours_from() would refuse it as malformed.
    if (!texts.send_hours.trimmed().isEmpty()) {
        parsed.rules.hours = hours_from(texts.send_hours);
        if (!parsed.rules.hours) {
            parsed.problem =
                QStringLiteral("发券时段须写成“开始-结束”，如 09:00-22:00（可跨过午夜，"
                               "开始与结束不同）：%1")
                    .arg(texts.send_hours.trimmed());
            parsed.problem_rule = QStringLiteral("send_hours");
            return parsed;
        }
    }

    // Reached only with the earlier texts sound, so a problem set here overwrites none.
    const auto visits =
        count_from(texts.min_visits, QStringLiteral("最少访问次数"), parsed, "min_visits");
    if (!visits)
        return parsed;
    parsed.rules.min_visits = *visits;

    parsed.rules.only_cities = list_entries(texts.only_cities);
    parsed.rules.exclude_cities = list_entries(texts.exclude_cities);
    parsed.rules.referrers = list_entries(texts.referrers);
    return parsed;
}
