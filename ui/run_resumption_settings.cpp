/*
 * Keeps two flags for each shop as settings texts, under names formed by the shop's key. Resuming
 * needs both to be on, and they are read from the settings anew at each call.
 */
#include "ui/run_resumption_settings.h"

#include "ui/settings_store.h"

namespace {

bool read_flag(const QString& name)
{
    // Only the exact text "1" is on; a missing value reads as an empty text and so is off.
    return read_setting_text(name) == QStringLiteral("1");
}

void write_flag(const QString& name, bool on)
{
    write_setting_text(name, on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

bool read_resume_run_setting(const ShopScope& shop)
{
    return read_flag(shop.key(QStringLiteral("resume_run")));
}

void write_resume_run_setting(const ShopScope& shop, bool resume)
{
    write_flag(shop.key(QStringLiteral("resume_run")), resume);
}

bool read_run_was_on(const ShopScope& shop)
{
    return read_flag(shop.key(QStringLiteral("run_was_on")));
}

void write_run_was_on(const ShopScope& shop, bool on)
{
    write_flag(shop.key(QStringLiteral("run_was_on")), on);
}

bool run_should_resume(const ShopScope& shop)
{
    return read_resume_run_setting(shop) && read_run_was_on(shop);
}
