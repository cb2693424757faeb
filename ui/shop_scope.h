#pragma once

#include <QString>

// Where one shop keeps its own values in the settings store: its frequency, its sending rules and
// whether its run goes on after a restart. The first shop keeps them at the store's top level,
// where the program kept them while it held a single shop, so that an updated program finds them
// as they were; every shop added later keeps them in a group of its own.
struct ShopScope
{
    // Empty for the first shop, else the group's name ("shop2").
    QString group;

    // The store's name for this shop's value `name`.
    QString key(const QString& name) const
    {
        return group.isEmpty() ? name : group + QLatin1Char('/') + name;
    }

    // The shop's key in what the program records of it (its history, its day's sends): its
    // group, "shop1" for the first shop, whose group is empty; never given to a later shop.
    QString record_key() const { return group.isEmpty() ? QStringLiteral("shop1") : group; }
};
