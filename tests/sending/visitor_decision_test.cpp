/*
 * Checks which outcome, if any, keeps a visitor from getting the coupon, without a marketplace or
 * a send. Each row of one table gives a visitor's status and city, the rules and the state of the
 * budget; the test builds a VisitorRecord from it and compares what outcome_without_send returns.
 */
#include "rules/send_rules.h"
#include "sending/visitor_decision.h"
#include "shop/visitor_list.h"
#include "ui/text_bridge.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

struct DecisionCase
{
    const char* name;
    const char* cstatus;
    const char* city;
    SendRules rules;
    bool budget_used_up;
    std::optional<SendOutcome> expected; // nothing: the coupon is sent
};

// Everything but the city list keeps its default, so a row using these rules can be left out for
// its city alone.
SendRules only_in(const QString& city)
{
    SendRules rules;
    rules.only_cities = {city};
    return rules;
}

TEST(VisitorDecisionTest, EachVisitorGetsTheFirstOutcomeThatHoldsOrTheCoupon)
{
    // The last three rows meet several conditions at once and so pin their order: status "0" with
    // 上海 and a spent budget meets three, and not_eligible wins.
    const DecisionCase cases[] = {
        {"eligible, no rules", "1", "杭州", {}, false, std::nullopt},
        {"another status the service may use", "3", "杭州", {}, false, std::nullopt},
        {"not eligible", "0", "杭州", {}, false, SendOutcome::not_eligible},
        {"holds the coupon", "2", "杭州", {}, false, SendOutcome::already_sent},
        {"left out by the rules", "1", "上海", only_in(QStringLiteral("杭州")), false,
         SendOutcome::off_rules},
        {"aimed at by the rules", "1", "杭州", only_in(QStringLiteral("杭州")), false,
         std::nullopt},
        {"past the budget", "1", "杭州", {}, true, SendOutcome::over_budget},
        // The service's word comes before the rules, and the rules before the budget.
        {"not eligible past the budget", "0", "上海", only_in(QStringLiteral("杭州")), true,
         SendOutcome::not_eligible},
        {"holds the coupon past the budget", "2", "杭州", {}, true, SendOutcome::already_sent},
        {"left out past the budget", "1", "上海", only_in(QStringLiteral("杭州")), true,
         SendOutcome::off_rules},
    };
    for (const DecisionCase& test : cases) {
        SCOPED_TRACE(test.name);
        VisitorRecord visitor;
        visitor.uv = "uv1";
        visitor.cstatus = test.cstatus;
        // The table holds UTF-8, so the city is converted before it goes into the record.
        visitor.locationName = to_local(QString::fromUtf8(test.city));
        visitor.cnt = "1";
        EXPECT_EQ(outcome_without_send(visitor, test.rules, test.budget_used_up), test.expected);
    }
}

} // namespace
