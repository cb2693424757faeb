/*
 * Merges the program's shops and the shops found in the records into one list, and rebuilds the
 * box only when that list has changed. Either list can be set first or alone, since both are kept
 * and merged anew each time.
 */
#include "history/shop_choice.h"

#include <QSignalBlocker>
#include <QVariant>
#include <algorithm>

ShopChoice::ShopChoice(QWidget* parent) : QComboBox(parent)
{
    addItem(QStringLiteral("全部店铺"));
    // A long name does not widen the page; the list shows it whole.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
}

std::optional<QString> ShopChoice::shop() const
{
    const QVariant chosen = currentData();
    // The first entry was added without data, so its invalid QVariant is what stands for every
    // shop.
    return chosen.isValid() ? std::optional(chosen.toString()) : std::nullopt;
}

bool ShopChoice::set_program_shops(const QList<OfferedShop>& shops)
{
    m_program_shops = shops;
    return list_shops();
}

bool ShopChoice::set_recorded_shops(const QStringList& keys)
{
    m_recorded_shops = keys;
    return list_shops();
}

bool ShopChoice::list_shops()
{
    QList<OfferedShop> listed;
    const auto is_listed = [&listed](const QString& key) {
        return std::any_of(listed.cbegin(), listed.cend(),
                           [&key](const OfferedShop& shop) { return shop.key == key; });
    };
    for (const OfferedShop& shop : m_program_shops)
        if (!shop.key.isEmpty() && !is_listed(shop.key))
            listed << shop;
    QStringList others;
    // A key the program also has is skipped here, so such a shop appears once, under its given
    // name.
    for (const QString& key : m_recorded_shops)
        if (!key.isEmpty() && !is_listed(key) && !others.contains(key))
            others << key;
    others.sort();
    for (const QString& key : others)
        listed << OfferedShop{key, key};
    // The same list again leaves the box alone, its list open or not.
    if (listed == m_listed)
        return false;
    m_listed = listed;

    // Read before the entries are removed, since removing the current one would change the choice.
    const std::optional<QString> chosen = shop();
    const QSignalBlocker quiet(this);
    while (count() > 1)
        removeItem(count() - 1);
    for (const OfferedShop& shop : listed)
        addItem(shop.name, shop.key);
    // findData() gives -1 for a shop no longer listed; the box then falls back to entry 0 and the
    // caller is told by true.
    const int kept = chosen ? findData(*chosen) : 0;
    setCurrentIndex(kept < 0 ? 0 : kept);
    return kept < 0;
}
