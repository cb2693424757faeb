#include "history/shop_choice.h"

#include <QSignalBlocker>
#include <QVariant>

namespace {

// The accounts of `from` that are not empty and not in `listed` yet, added to it in order.
void add_new_accounts(QStringList& listed, const QStringList& from)
{
    for (const QString& account : from) {
        if (!account.isEmpty() && !listed.contains(account))
            listed << account;
    }
}

} // namespace

ShopChoice::ShopChoice(QWidget* parent) : QComboBox(parent)
{
    addItem(QStringLiteral("全部店铺"));
    // A long account does not widen the page; the list shows it whole.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
}

std::optional<QString> ShopChoice::account() const
{
    const QVariant chosen = currentData();
    return chosen.isValid() ? std::optional(chosen.toString()) : std::nullopt;
}

bool ShopChoice::set_program_accounts(const QStringList& accounts)
{
    m_program_accounts = accounts;
    return list_accounts();
}

bool ShopChoice::set_recorded_accounts(const QStringList& accounts)
{
    m_recorded_accounts = accounts;
    return list_accounts();
}

bool ShopChoice::list_accounts()
{
    QStringList listed;
    add_new_accounts(listed, m_program_accounts);
    QStringList others;
    add_new_accounts(others, m_recorded_accounts);
    others.removeIf([&listed](const QString& account) { return listed.contains(account); });
    others.sort();
    listed << others;
    // The same list again leaves the box alone, its list open or not.
    if (listed == m_listed)
        return false;
    m_listed = listed;

    const std::optional<QString> chosen = account();
    const QSignalBlocker quiet(this);
    while (count() > 1)
        removeItem(count() - 1);
    for (const QString& shop : listed)
        addItem(shop, shop);
    const int kept = chosen ? findData(*chosen) : 0;
    setCurrentIndex(kept < 0 ? 0 : kept);
    return kept < 0;
}
