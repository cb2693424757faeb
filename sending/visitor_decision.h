#pragma once

#include "history/storage/send_outcome.h"

#include <optional>

struct SendRules;
struct VisitorRecord;

// What a cycle does for one visitor, from the visitor's record, the sending rules and whether the
// day's budget is used up: the outcome of a visitor who gets no send (not eligible, holding the
// coupon already, left out by the rules, past the budget, asked in that order), or nothing when
// the coupon is sent.
std::optional<SendOutcome> outcome_without_send(const VisitorRecord& visitor,
                                                const SendRules& rules, bool budget_used_up);
