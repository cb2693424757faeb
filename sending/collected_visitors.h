#pragma once

#include "shop/visitor_list.h"

#include <cstddef>
#include <mutex>
#include <vector>

class ShopClient;

// The visitors one cycle collects. Page tasks add a page at a time from worker threads, so every
// access holds the lock.
class CollectedVisitors final
{
  public:
    void add(std::vector<VisitorRecord> page);
    std::size_t size() const;
    // The visitors collected so far, in the order their pages arrived; the collection is left
    // empty.
    std::vector<VisitorRecord> take();

  private:
    mutable std::mutex m_lock;
    std::vector<VisitorRecord> m_visitors;
};

// Reads page `page` into `visitors`; returns how many visitors it read, none from a page that
// failed.
int fetch_page_into(const ShopClient& shop, int page, CollectedVisitors& visitors);
