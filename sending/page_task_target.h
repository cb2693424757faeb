#pragma once

#include "engine/thread_pool.h"

#include <memory>

class CollectedVisitors;
class ShopClient;

// Where the page tasks of one pooled fetch deliver their visitors. Each task holds the target's
// state, so a task that outlives the fetch (its pool could not be destroyed in time) still holds
// the collection it writes into.
class PageTaskTarget final
{
  public:
    // The shop client must outlive every task.
    PageTaskTarget(const ShopClient& shop, std::shared_ptr<CollectedVisitors> visitors);
    ~PageTaskTarget();
    PageTaskTarget(const PageTaskTarget&) = delete;
    PageTaskTarget& operator=(const PageTaskTarget&) = delete;

    // Tasks that start from now on ask for nothing: their fetch was stopped.
    void close();

    // The pool task that fetches page `page` into the collection.
    PoolTask page_task(int page) const;

  private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
};
