/*
 * Keeps one process-wide set of settings under a lock and hands out copies, so a later change
 * leaves a caller's copy as it was.
 */
#include "shop/shop_settings.h"

#include <mutex>

namespace {
std::mutex settings_lock;
ShopSettings current_settings;
} // namespace

ShopSettings shop_settings()
{
    std::lock_guard guard(settings_lock);
    return current_settings;
}

void set_shop_settings(ShopSettings settings)
{
    std::lock_guard guard(settings_lock);
    current_settings = std::move(settings);
}
