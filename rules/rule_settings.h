#pragma once

#include "ui/shop_scope.h"

struct RuleTexts;

// The sending rules in the settings store, group "rules" ([rules] in qinghe.ini): daily_limit,
// send_hours, only_cities, exclude_cities, min_visits and referrers. A missing value reads as an
// empty text, and an empty text is stored by removing the value.
RuleTexts read_rule_texts(const ShopScope& shop);
void write_rule_texts(const ShopScope& shop, const RuleTexts& texts);
