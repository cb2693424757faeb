#pragma once

#include <QString>

// One visitor row of the sending phase as the history keeps it. Holds nothing of the session:
// no cookie ever reaches the history.
struct SendRecord
{
    // Local time, "yyyy-MM-dd HH:mm:ss".
    QString time;
    QString shop_account;
    QString coupon_id;
    QString coupon_text;
    QString visitor_uv;
    QString city;
    // 不可发券, 发券成功, 已发券, 发券失败, 不符规则 or 已达上限.
    QString outcome;
    // Whether a send request went out for this visitor.
    bool sent = false;
    QString reply;

    bool operator==(const SendRecord&) const = default;
};

// The outcome texts the send cycle shows and the history counts.
inline const QString kOutcomeNotEligible = QStringLiteral("不可发券");
inline const QString kOutcomeSucceeded = QStringLiteral("发券成功");
inline const QString kOutcomeAlreadySent = QStringLiteral("已发券");
inline const QString kOutcomeFailed = QStringLiteral("发券失败");
// Left out by the sending rules: a visitor they do not target, and one past the day's budget.
inline const QString kOutcomeOffRules = QStringLiteral("不符规则");
inline const QString kOutcomeOverBudget = QStringLiteral("已达上限");
