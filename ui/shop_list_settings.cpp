/*
 * Keeps the shop list and a counter of the groups given out in the settings store. Each shop is
 * stored as a record of two texts, group and name, in the vector's order. Adding a shop takes
 * make_shop_group and new_shop_name, then write_shop_entries with the extended list, since neither
 * of the first two stores the entry itself.
 */
#include "ui/shop_list_settings.h"

#include "ui/settings_store.h"

#include <algorithm>

namespace {

const QString kListName = QStringLiteral("shops");
const QString kGroupsMadeName = QStringLiteral("shop_groups_made");

} // namespace

std::vector<ShopEntry> read_shop_entries()
{
    std::vector<ShopEntry> entries;
    for (const QHash<QString, QString>& record : read_settings_list(kListName))
        entries.push_back(
            {record.value(QStringLiteral("group")), record.value(QStringLiteral("name"))});
    if (entries.empty())
        entries.push_back({QString(), QStringLiteral("店铺1")});
    return entries;
}

void write_shop_entries(const std::vector<ShopEntry>& entries)
{
    QList<QHash<QString, QString>> records;
    for (const ShopEntry& entry : entries)
        records.append(
            {{QStringLiteral("group"), entry.group}, {QStringLiteral("name"), entry.name}});
    write_settings_list(kListName, records);
}

QString make_shop_group()
{
    // The first shop is the one at the top level: groups are numbered from 2.
    const int made = std::max(1, read_setting_text(kGroupsMadeName).toInt()) + 1;
    // A missing or unreadable counter counts as 1, so the first group is shop2; a stored "4" gives
    // shop5.
    write_setting_text(kGroupsMadeName, QString::number(made));
    return QStringLiteral("shop%1").arg(made);
}

QString new_shop_name(const std::vector<ShopEntry>& entries)
{
    // Gaps are filled: with 店铺1 and 店铺3 taken, the result is 店铺2.
    for (int number = 1;; ++number) {
        const QString name = QStringLiteral("店铺%1").arg(number);
        if (std::none_of(entries.begin(), entries.end(),
                         [&name](const ShopEntry& entry) { return entry.name == name; }))
            return name;
    }
}
