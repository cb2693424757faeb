/*
 * Builds pool tasks that fetch visitor pages into one collection. The tasks and the target share
 * one state, so closing reaches tasks still queued, even after the target is gone; a task already
 * past the check finishes its fetch.
 */
#include "sending/page_task_target.h"

#include "sending/collected_visitors.h"

#include <atomic>
#include <utility>

struct PageTaskTarget::Shared
{
    const ShopClient& shop;
    const std::shared_ptr<CollectedVisitors> visitors;
    // Written on the window thread, read by the tasks on the pool's workers.
    std::atomic<bool> closed{false};
};

PageTaskTarget::PageTaskTarget(const ShopClient& shop, std::shared_ptr<CollectedVisitors> visitors)
    : m_shared(std::make_shared<Shared>(shop, std::move(visitors)))
{}

PageTaskTarget::~PageTaskTarget()
{
    close();
}

void PageTaskTarget::close()
{
    m_shared->closed = true;
}

PoolTask PageTaskTarget::page_task(int page) const
{
    return [shared = m_shared, page] {
        if (!shared->closed)
            fetch_page_into(shared->shop, page, *shared->visitors);
    };
}
