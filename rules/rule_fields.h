#pragma once

#include "rules/send_rules.h"

#include <QString>
#include <array>

// One sending rule as it is stored and edited: its value name in the settings store, its text in
// RuleTexts, and its box on the 发券规则 page (object name, caption, placeholder and the hint
// shown beneath it, if any).
struct RuleField
{
    const char* key;
    QString RuleTexts::*text;
    const char* object_name;
    QString caption;
    QString placeholder;
    QString hint;
};

// Every rule, in the order the page shows them.
inline constexpr std::size_t kRuleFieldCount = 6;
inline const std::array<RuleField, kRuleFieldCount> kRuleFields = {{
    {"daily_limit", &RuleTexts::daily_limit, "编辑框_每日上限",
     QStringLiteral("每日发券上限（张）："), QStringLiteral("不限"),
     QStringLiteral(
         "每个自然日最多成功发出的张数，按发券记录计数，重启软件不清零；空或 0 为不限。")},
    {"send_hours", &RuleTexts::send_hours, "编辑框_发券时段", QStringLiteral("发券时段："),
     QStringLiteral("全天，如 09:00-22:00"),
     QStringLiteral("写成“开始-结束”，如 09:00-22:00，可跨过午夜（22:00-02:00）；时段外到点的一轮"
                    "跳过，倒计时照常。空为全天。")},
    {"only_cities", &RuleTexts::only_cities, "编辑框_只发城市", QStringLiteral("只发这些城市："),
     QStringLiteral("所有城市，如 杭州,上海"), QString()},
    {"exclude_cities", &RuleTexts::exclude_cities, "编辑框_不发城市",
     QStringLiteral("不发这些城市："), QStringLiteral("无，如 苏州"),
     QStringLiteral("用逗号分隔；访客城市含其中一个即算。只发为空时不限城市。")},
    {"min_visits", &RuleTexts::min_visits, "编辑框_最少访问", QStringLiteral("最少访问次数："),
     QStringLiteral("不限"), QString()},
    {"referrers", &RuleTexts::referrers, "编辑框_访客来源", QStringLiteral("只发这些来源："),
     QStringLiteral("所有来源，如 搜索,直通车"),
     QStringLiteral("来源如 搜索、直通车、收藏夹，用逗号分隔；空为所有来源。")},
}};
