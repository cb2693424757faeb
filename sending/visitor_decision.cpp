#include "sending/visitor_decision.h"

#include "rules/send_rules.h"
#include "shop/visitor_list.h"
#include "ui/text_bridge.h"

std::optional<SendOutcome> outcome_without_send(const VisitorRecord& visitor,
                                                const SendRules& rules, bool budget_used_up)
{
    // The service's own word on the visitor: 0 may not get a coupon, 2 has this one already.
    if (visitor.cstatus == "0")
        return SendOutcome::not_eligible;
    if (visitor.cstatus == "2")
        return SendOutcome::already_sent;
    if (!rules.targets(to_qstring(visitor.locationName), to_qstring(visitor.refType),
                       to_qstring(visitor.cnt)))
        return SendOutcome::off_rules;
    if (budget_used_up)
        return SendOutcome::over_budget;
    return std::nullopt;
}
