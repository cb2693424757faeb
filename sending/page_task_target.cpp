#include "sending/page_task_target.h"

#include "sending/collected_visitors.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Target
{
    const ShopClient* shop;
    std::shared_ptr<CollectedVisitors> visitors;
};

// The targets of the fetches in progress, by key; page tasks read them from worker threads.
std::mutex targets_lock;
std::map<int, Target> targets;
int next_key = 0;

} // namespace

PageTaskTarget::PageTaskTarget(const ShopClient& shop, std::shared_ptr<CollectedVisitors> visitors)
{
    std::lock_guard guard(targets_lock);
    m_key = next_key++;
    targets.emplace(m_key, Target{&shop, std::move(visitors)});
}

PageTaskTarget::~PageTaskTarget()
{
    close();
}

void PageTaskTarget::close()
{
    std::lock_guard guard(targets_lock);
    targets.erase(m_key);
}

void PageTaskTarget::run_page_task(int page, int key)
{
    Target target;
    {
        std::lock_guard guard(targets_lock);
        const auto found = targets.find(key);
        if (found == targets.end())
            return;
        target = found->second;
    }
    fetch_page_into(*target.shop, page, *target.visitors);
}
