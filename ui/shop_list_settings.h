#pragma once

#include <QString>
#include <vector>

// A shop the program holds, as the settings keep it: the group its own values sit in (empty for
// the first shop, whose values sit at the top level) and the name the seller gave it.
struct ShopEntry
{
    QString group;
    QString name;

    bool operator==(const ShopEntry&) const = default;
};

// The shops in the order the seller sees them ("shops"). A store without the list, which a program
// that held a single shop left, holds that one shop: its values stay at the top level, as they
// were, and it is named 店铺1.
std::vector<ShopEntry> read_shop_entries();
void write_shop_entries(const std::vector<ShopEntry>& entries);

// A group for a new shop that no shop has had before ("shop2", "shop3", ...), so that nothing a
// removed shop left behind is taken for the new one's.
QString make_shop_group();

// The name a shop gets when it is added: 店铺N, with N the first number no shop of `entries` has.
QString new_shop_name(const std::vector<ShopEntry>& entries);
