/*
 * Gathers visitor pages under one lock and hands them over in a single step. Each page is fetched
 * before the lock is taken, so a slow request does not block other tasks.
 */
#include "sending/collected_visitors.h"

#include "shop/shop_client.h"

#include <iterator>
#include <utility>

void CollectedVisitors::add(std::vector<VisitorRecord> page)
{
    std::lock_guard guard(m_lock);
    m_visitors.insert(m_visitors.end(), std::make_move_iterator(page.begin()),
                      std::make_move_iterator(page.end()));
}

std::size_t CollectedVisitors::size() const
{
    std::lock_guard guard(m_lock);
    return m_visitors.size();
}

std::vector<VisitorRecord> CollectedVisitors::take()
{
    std::lock_guard guard(m_lock);
    // Leaves an empty vector, ready for further pages.
    return std::exchange(m_visitors, {});
}

int fetch_page_into(const ShopClient& shop, int page, CollectedVisitors& visitors)
{
    auto read = shop.fetch_visitor_page(page);
    if (!read)
        return 0;
    // Counted before the move empties the page.
    const auto found = static_cast<int>(read->size());
    visitors.add(std::move(read).value());
    return found;
}
