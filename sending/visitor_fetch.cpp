#include "sending/visitor_fetch.h"

#include "engine/thread_pool.h"
#include "engine/window_awaits.h"
#include "sending/collected_visitors.h"
#include "sending/exchange_in_flight.h"
#include "sending/page_task_target.h"
#include "shop/shop_client.h"
#include "shop/visitor_list.h"

#include <utility>

namespace {

constexpr int kPostSpacingMs = 500;
constexpr int kPoolWaitMs = 10000;

// Destroys the fetch's pool however it ends, so that a stop never leaves its threads; pages that
// have not started by then ask for nothing.
class PoolOwner
{
  public:
    PoolOwner(RunState& run, PageTaskTarget*& published, PageTaskTarget& target)
        : m_run(run), m_handle(run.current_pool), m_published(published), m_target(target)
    {
        m_published = &m_target;
    }
    ~PoolOwner()
    {
        m_published = nullptr;
        m_target.close();
        pool_destroy(m_handle, 0, kPoolWaitMs);
        if (m_run.current_pool == m_handle)
            m_run.current_pool = 0;
    }
    // Ends the pool once every page posted to it has been fetched, also pages that a pause holds
    // at its gate: dropped, their visitors would miss the cycle.
    void finish() const { pool_destroy(m_handle, 1, kPoolWaitMs); }
    PoolOwner(const PoolOwner&) = delete;
    PoolOwner& operator=(const PoolOwner&) = delete;

  private:
    RunState& m_run;
    int m_handle;
    PageTaskTarget*& m_published;
    PageTaskTarget& m_target;
};

} // namespace

VisitorFetch::VisitorFetch(const ShopClient& shop, RunState& run, Hold hold, Progress progress)
    : m_shop(shop), m_run(run), m_hold(std::move(hold)), m_progress(std::move(progress))
{}

void VisitorFetch::close()
{
    if (m_page_target)
        m_page_target->close();
}

Task<bool> VisitorFetch::page_by_page(int pages, std::shared_ptr<CollectedVisitors> visitors,
                                      StopTicket ticket)
{
    for (int page = 1; page <= pages; ++page) {
        if (!co_await m_hold(ticket))
            co_return false;
        auto fetch = [&shop = m_shop, page, visitors] {
            return fetch_page_into(shop, page, *visitors);
        };
        const int found = co_await exchange_in_flight(m_run, std::move(fetch));
        if (ticket.stopped())
            co_return false;
        m_progress(visitors->size());
        if (found < PAGE_SIZE)
            break;
    }
    co_return true;
}

Task<bool> VisitorFetch::pooled(int pages, std::shared_ptr<CollectedVisitors> visitors,
                                StopTicket ticket)
{
    m_parallelism = pages < 1 ? pages : 1;
    // The target outlives the pool, so that no task of it looks for a target that is gone.
    PageTaskTarget target(m_shop, visitors);
    m_run.current_pool = pool_create(m_shop.window_events(), {}, m_parallelism);
    const PoolOwner pool(m_run, m_page_target, target);
    co_await next_window_turn();
    if (ticket.stopped())
        co_return false;

    int page = 1;
    while (m_parallelism != 0) {
        // A paused fetch posts nothing: the page posted last waits at the pool's closed gate.
        if (!co_await m_hold(ticket))
            co_return false;
        if (pool_executing(m_run.current_pool) < m_parallelism) {
            pool_post(m_run.current_pool, target.page_task(page));
            co_await wait_on_window_thread(kPostSpacingMs);
            ++page;
            if (ticket.stopped())
                co_return false;
            if (page > pages)
                break;
        } else {
            co_await wait_on_window_thread(kPostSpacingMs);
            if (ticket.stopped())
                co_return false;
            m_progress(visitors->size());
        }
    }

    for (;;) {
        // Ending the pool now would open its gate to the pages a pause holds.
        if (!co_await m_hold(ticket))
            co_return false;
        if (pool_executing(m_run.current_pool) < 1)
            break;
        co_await wait_on_window_thread(kPostSpacingMs);
    }
    pool.finish();
    co_return !ticket.stopped();
}
