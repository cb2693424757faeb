#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// What became of one visitor in a send cycle: what the cycle shows, the history keeps and the
// pages count.
enum class SendOutcome
{
    not_eligible,
    succeeded,
    already_sent,
    failed,
    // Left out by the sending rules: a visitor they do not target, and one past the day's budget.
    off_rules,
    over_budget,
    // The send's request is about to go out or awaits its reply: kept so before it leaves, so
    // that a crash meanwhile leaves a record of it, which the next start settles.
    under_way,
};

struct OutcomeCaption
{
    SendOutcome outcome;
    QStringView caption;
};

// Every outcome with the caption the seller sees, in the order the history page offers them. The
// history file stores the captions, so a file stays readable by older and newer programs alike.
inline constexpr OutcomeCaption kOutcomeCaptions[] = {
    {SendOutcome::succeeded, u"发券成功"},    {SendOutcome::already_sent, u"已发券"},
    {SendOutcome::not_eligible, u"不可发券"}, {SendOutcome::failed, u"发券失败"},
    {SendOutcome::off_rules, u"不符规则"},    {SendOutcome::over_budget, u"已达上限"},
    {SendOutcome::under_way, u"发送中"},
};

QString outcome_caption(SendOutcome outcome);
// The outcome whose caption `caption` is; nothing for a text this program does not know, such as
// one a newer program stored.
std::optional<SendOutcome> outcome_from_caption(QStringView caption);
