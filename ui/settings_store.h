#pragma once

#include "shop/shop_settings.h"
#include "ui/shop_scope.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The per-user settings store: the send frequency, the marketplace's addresses and the groups
// of values that features keep (the sending rules). On Windows the
// values sit directly under HKEY_CURRENT_USER; elsewhere in $XDG_CONFIG_HOME/qinghe/qinghe.ini.

// The stored frequency text ("fqpl") as the frequency box shows it: "30" when it is missing or not
// a text, and corrected as the box corrects the seller's text once edited (see send_frequency.h).
QString read_frequency_setting(const ShopScope& shop);
void write_frequency_setting(const ShopScope& shop, const QString& frequency);

// A value of the store's top level as a text; empty when it is missing or not a text.
QString read_setting_text(const QString& name);
void write_setting_text(const QString& name, const QString& text);

// The three addresses, each with its built-in default for the real marketplace.
ShopSettings read_shop_settings();

// The texts of the values in `group` ("rules" is the [rules] section of the file), by name. A list
// that the file holds unquoted ("苏州,上海") comes back as the text it was written as; values that
// are neither texts nor such lists are left out.
QHash<QString, QString> read_settings_group(const QString& group);
// Stores `texts` in `group`; an empty text removes its value.
void write_settings_group(const QString& group, const QHash<QString, QString>& texts);
// The groups at the store's top level ("rules", "shop2", "shops", ...).
QStringList settings_group_names();
// The settings file; empty where the store is not a file (the registry on Windows).
QString settings_file_path();
// Removes `group` with every value in it.
void remove_settings_group(const QString& group);

// A list of records kept under `name`, each a set of texts by name, in order: as many as the list
// says it holds or as its highest entry present, whichever is more (an entry missing is an empty
// record), and the number the list says (0 when it says none).
struct SettingsList
{
    int stated_size = 0;
    QList<QHash<QString, QString>> records;
};
SettingsList read_settings_list(const QString& name);
void write_settings_list(const QString& name, const QList<QHash<QString, QString>>& records);
