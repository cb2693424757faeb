#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The sending rules as the seller writes them, one text per rule; an empty text is no rule.
struct RuleTexts
{
    QString daily_limit;
    QString send_hours;
    QString only_cities;
    QString exclude_cities;
    QString min_visits;
    QString referrers;

    bool operator==(const RuleTexts&) const = default;
};

// The hours of the day in which cycles send, as minutes since midnight; the end is not included,
// and an end before the start runs across midnight.
struct SendHours
{
    int start = 0;
    int end = 0;

    bool contains(int minute_of_day) const;
    QString text() const;
};

// What the send cycle reads from the rules: how many coupons a day, in which hours, and which
// visitors. Each rule left empty lets everything through.
struct SendRules
{
    // 0: no limit.
    int daily_limit = 0;
    std::optional<SendHours> hours;
    QStringList only_cities;
    QStringList exclude_cities;
    int min_visits = 0;
    QStringList referrers;

    bool sends_at(int hour, int minute) const;
    // Whether a visitor with these texts of its record is one the rules aim at.
    bool targets(const QString& city, const QString& referrer, const QString& visits) const;
};

// The rules the texts say, or the first text that says nothing sensible.
struct ParsedRules
{
    SendRules rules;
    // Empty when every text is sound; otherwise why one is not, for the seller.
    QString problem;
    // The name of the rule the problem is with.
    QString problem_rule;

    bool sound() const { return problem.isEmpty(); }
};

ParsedRules parse_send_rules(const RuleTexts& texts);
