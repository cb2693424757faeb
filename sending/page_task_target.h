#pragma once

#include <memory>

class CollectedVisitors;
class ShopClient;

// Where the page tasks of one pooled fetch deliver their visitors. A pool task carries only two
// numbers, so a task finds its target by the key it was posted with; a task that outlives the
// fetch (its pool could not be destroyed in time) still holds the collection it writes into.
class PageTaskTarget final
{
  public:
    PageTaskTarget(const ShopClient& shop, std::shared_ptr<CollectedVisitors> visitors);
    ~PageTaskTarget();
    PageTaskTarget(const PageTaskTarget&) = delete;
    PageTaskTarget& operator=(const PageTaskTarget&) = delete;

    int key() const { return m_key; }
    // Tasks that start from now on ask for nothing: their fetch was stopped.
    void close();

    // The pool's task routine: fetches page `page` for the target with `key`.
    static void run_page_task(int page, int key);

  private:
    int m_key;
};
