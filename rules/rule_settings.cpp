#include "rules/rule_settings.h"

#include "rules/send_rules.h"
#include "ui/settings_store.h"

#include <QHash>
#include <utility>

namespace {

const QString kGroup = QStringLiteral("rules");

// Each rule's value name with its text.
std::pair<const char*, QString RuleTexts::*> const kValues[] = {
    {"daily_limit", &RuleTexts::daily_limit}, {"send_hours", &RuleTexts::send_hours},
    {"only_cities", &RuleTexts::only_cities}, {"exclude_cities", &RuleTexts::exclude_cities},
    {"min_visits", &RuleTexts::min_visits},   {"referrers", &RuleTexts::referrers},
};

} // namespace

RuleTexts read_rule_texts()
{
    const QHash<QString, QString> stored = read_settings_group(kGroup);
    RuleTexts texts;
    for (const auto& [name, text] : kValues)
        texts.*text = stored.value(QString::fromLatin1(name));
    return texts;
}

void write_rule_texts(const RuleTexts& texts)
{
    QHash<QString, QString> stored;
    for (const auto& [name, text] : kValues)
        stored.insert(QString::fromLatin1(name), (texts.*text).trimmed());
    write_settings_group(kGroup, stored);
}
