#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// A shop the program holds, as the settings keep it: the group its own values sit in (empty for
// the first shop, whose values sit at the top level) and the name the seller gave it.
struct ShopEntry
{
    QString group;
    QString name;

    bool operator==(const ShopEntry&) const = default;
};

// The shops of the settings' list that can be read, in order, and a line for each entry that
// cannot, naming it by its place, name and group: one without a group (whose values and login are
// unknown), one of a group this program does not make or that an earlier entry has, one the list
// counts but the store does not hold (a file cut short). An entry with a group but no name is
// read, named after its group. Empty entries when the store holds no list.
struct ShopListReading
{
    std::vector<ShopEntry> entries;
    QStringList unreadable;
};
ShopListReading read_shop_list();

// The first shop's group (empty) or one that make_shop_group() makes ("shop7"): nothing else is
// taken for a group of the store or a profile folder, as a text of the file becomes part of a path.
bool is_shop_group(const QString& group);
// How the log names `group`: "shop3", or the first shop's empty one in words.
QString group_text(const QString& group);
bool holds_group(const std::vector<ShopEntry>& entries, const QString& group);
// The name of a shop found with no name of its own: its group ("shop3"), or for the first shop a
// name none of `entries` has.
QString named_after(const QString& group, const std::vector<ShopEntry>& entries);

// The shops in the order the seller sees them ("shops"). A store without the list, which a program
// that held a single shop left, holds that one shop: its values stay at the top level, as they
// were, and it is named 店铺1.
std::vector<ShopEntry> read_shop_entries();
void write_shop_entries(const std::vector<ShopEntry>& entries);

// A group for a new shop that no shop has had before ("shop2", "shop3", ...), so that nothing a
// removed shop left behind is taken for the new one's.
QString make_shop_group();
// Makes sure that make_shop_group() makes none of the groups of `entries` again, such as shops
// found again after their settings were lost with the count of the groups made.
void keep_shop_groups_new(const std::vector<ShopEntry>& entries);

// The name a shop gets when it is added: 店铺N, with N the first number no shop of `entries` has.
QString new_shop_name(const std::vector<ShopEntry>& entries);
