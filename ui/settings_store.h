#pragma once

#include "shop/shop_settings.h"

#include <QString>

// The per-user settings store: the send frequency and the marketplace's addresses. On Windows the
// values sit directly under HKEY_CURRENT_USER; elsewhere in $XDG_CONFIG_HOME/qinghe/qinghe.ini.

// The stored frequency text ("fqpl"), or "30" when it is missing or not a text.
QString read_frequency_setting();
void write_frequency_setting(const QString& frequency);

// The three addresses, each with its built-in default for the real marketplace.
ShopSettings read_shop_settings();
