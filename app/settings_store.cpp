/*
 * Reads and writes per-user settings through a QSettings object opened afresh for each call, so
 * nothing is cached here: the registry on Windows, an INI file elsewhere.
 */
#include "app/settings_store.h"

#include "app/text_bridge.h"

#include <QSettings>
#include <QVariant>

namespace {

// QSettings can be neither copied nor moved, so each return builds the object directly in the
// caller's variable.
QSettings open_settings()
{
#ifdef Q_OS_WIN
    return QSettings(QStringLiteral("HKEY_CURRENT_USER"), QSettings::NativeFormat);
#else
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qinghe"),
                     QStringLiteral("qinghe"));
#endif
}

std::string read_text(QSettings& settings, const char* name, const std::string& fallback)
{
    const QVariant value = settings.value(QString::fromLatin1(name));
    // Only a stored string counts: a missing value or a number gives the fallback, while a stored
    // empty string is returned as it is.
    if (value.typeId() != QMetaType::QString)
        return fallback;
    return value.toString().toStdString();
}

} // namespace

QString read_frequency_setting()
{
    QSettings settings = open_settings();
    const QVariant value = settings.value(QStringLiteral("fqpl"));
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("30");
}

void write_frequency_setting(const QString& frequency)
{
    QSettings settings = open_settings();
    settings.setValue(QStringLiteral("fqpl"), frequency);
}

ShopSettings read_shop_settings()
{
    QSettings settings = open_settings();
    ShopSettings shop;
    shop.traffic_service_base =
        read_text(settings, "traffic_service_base", shop.traffic_service_base);
    shop.seller_admin_url = read_text(settings, "seller_admin_url", shop.seller_admin_url);
    shop.cookie_domain = read_text(settings, "cookie_domain", shop.cookie_domain);
    return shop;
}
