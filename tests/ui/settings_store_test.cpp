/*
 * Checks the settings store against the INI file behind it: values go in through the store or
 * straight through QSettings, and are read back through the store.
 */
#include "tests/qt_support/qt_test_environment.h"
#include "ui/settings_store.h"

#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Opens the INI file the store uses. Used as a temporary, it writes its changes out when it is
// destroyed at the end of the statement.
QSettings test_settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qinghe"),
                     QStringLiteral("qinghe"));
}

TEST(SettingsStore, TheStoredFrequencyTextOrThirty)
{
    ScopedSettingsDirectory directory;
    EXPECT_EQ(read_frequency_setting(ShopScope{}), QStringLiteral("30"));
    // Reading the default must not store it.
    EXPECT_FALSE(test_settings().contains(QStringLiteral("fqpl")));

    write_frequency_setting(ShopScope{}, QStringLiteral("45"));
    EXPECT_EQ(read_frequency_setting(ShopScope{}), QStringLiteral("45"));

    // A list is not a single text, so the store falls back to 30.
    test_settings().setValue(QStringLiteral("fqpl"), QStringList{"a", "b"});
    EXPECT_EQ(read_frequency_setting(ShopScope{}), QStringLiteral("30"));
}

TEST(SettingsStore, AddressesHaveBuiltInDefaultsAndCanBeChangedInTheFile)
{
    ScopedSettingsDirectory directory;
    ShopSettings defaults = read_shop_settings();
    EXPECT_EQ(defaults.traffic_service_base, "http://jianghu.taobao.com");
    EXPECT_EQ(defaults.seller_admin_url, "http://mai.taobao.com/seller_admin.htm");
    EXPECT_EQ(defaults.cookie_domain, "taobao.com");

    test_settings().setValue(QStringLiteral("traffic_service_base"),
                             QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(read_shop_settings().traffic_service_base, "http://127.0.0.1:8080");
    EXPECT_EQ(read_shop_settings().cookie_domain, "taobao.com");
}

} // namespace
