#include "ui/shop_list_settings.h"

#include "ui/settings_store.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QString kListName = QStringLiteral("shops");
const QString kGroupsMadeName = QStringLiteral("shop_groups_made");

int group_number(const QString& group)
{
    return group.isEmpty() ? 1 : group.mid(4).toInt();
}

} // namespace

QString group_text(const QString& group)
{
    return group.isEmpty() ? QStringLiteral("首个店铺") : group;
}

bool is_shop_group(const QString& group)
{
    static const QRegularExpression made(QStringLiteral("^shop[1-9][0-9]{0,8}$"));
    return group.isEmpty() || made.match(group).hasMatch();
}

bool holds_group(const std::vector<ShopEntry>& entries, const QString& group)
{
    return std::any_of(entries.begin(), entries.end(),
                       [&group](const ShopEntry& entry) { return entry.group == group; });
}

QString named_after(const QString& group, const std::vector<ShopEntry>& entries)
{
    return group.isEmpty() ? new_shop_name(entries) : group;
}

ShopListReading read_shop_list()
{
    ShopListReading reading;
    const SettingsList list = read_settings_list(kListName);
    int missing = 0;
    for (int i = 0; i < list.records.size(); ++i) {
        const QHash<QString, QString>& record = list.records[i];
        const QString place = QStringLiteral("店铺列表第 %1 项").arg(i + 1);
        const QString name = record.value(QStringLiteral("name"));
        if (record.isEmpty()) {
            ++missing;
        } else if (!record.contains(QStringLiteral("group"))) {
            reading.unreadable << QStringLiteral("%1「%2」没有分组，不知哪些设置和登陆属于它，"
                                                 "未列入店铺列表。")
                                      .arg(place, name);
        } else if (const QString group = record.value(QStringLiteral("group"));
                   !is_shop_group(group)) {
            reading.unreadable << QStringLiteral("%1「%2」的分组「%3」不是本软件所建的，未列入"
                                                 "店铺列表。")
                                      .arg(place, name, group);
        } else if (holds_group(reading.entries, group)) {
            reading.unreadable << QStringLiteral("%1「%2」与前面的店铺同属分组「%3」，未列入店铺"
                                                 "列表。")
                                      .arg(place, name, group_text(group));
        } else if (name.trimmed().isEmpty()) {
            reading.entries.push_back({group, named_after(group, reading.entries)});
            reading.unreadable << QStringLiteral("%1（分组「%2」）没有名称，以「%3」列入。")
                                      .arg(place, group_text(group), reading.entries.back().name);
        } else {
            reading.entries.push_back({group, name});
        }
    }
    if (missing > 0)
        reading.unreadable << QStringLiteral("店铺列表记有 %1 家店铺，其中 %2 家不在设置里。")
                                  .arg(list.stated_size)
                                  .arg(missing);
    return reading;
}

std::vector<ShopEntry> read_shop_entries()
{
    std::vector<ShopEntry> entries = read_shop_list().entries;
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

void keep_shop_groups_new(const std::vector<ShopEntry>& entries)
{
    const int made = std::max(1, read_setting_text(kGroupsMadeName).toInt());
    int highest = made;
    for (const ShopEntry& entry : entries)
        highest = std::max(highest, group_number(entry.group));
    if (highest > made)
        write_setting_text(kGroupsMadeName, QString::number(highest));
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
