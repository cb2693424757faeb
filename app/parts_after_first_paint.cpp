#include "app/parts_after_first_paint.h"

#include "app/shop_roster.h"

PartsAfterFirstPaint::PartsAfterFirstPaint(MainWindow& window, ShopRoster& shops)
    : m_outside_window(window, m_notices)
{
    // The login browsers are created hidden; each starts loading its seller page at once.
    shops.start_logins(m_outside_window);
}
