/*
 * Moves rule texts between RuleTexts and the shop's settings group, with kRuleFields pairing each
 * key with its member, so both directions cover the same rules.
 */
#include "rules/rule_settings.h"

#include "rules/rule_fields.h"
#include "rules/send_rules.h"
#include "ui/settings_store.h"

#include <QHash>

namespace {

const QString kGroup = QStringLiteral("rules");

} // namespace

RuleTexts read_rule_texts(const ShopScope& shop)
{
    const QHash<QString, QString> stored = read_settings_group(shop.key(kGroup));
    RuleTexts texts;
    for (const RuleField& field : kRuleFields)
        texts.*field.text = stored.value(QString::fromLatin1(field.key));
    return texts;
}

void write_rule_texts(const ShopScope& shop, const RuleTexts& texts)
{
    QHash<QString, QString> stored;
    // Empty texts go in too, so a cleared rule reaches the store.
    for (const RuleField& field : kRuleFields)
        stored.insert(QString::fromLatin1(field.key), (texts.*field.text).trimmed());
    write_settings_group(shop.key(kGroup), stored);
}
