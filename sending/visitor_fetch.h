#pragma once

#include "engine/task.h"
#include "sending/run_state.h"

#include <cstddef>
#include <functional>
#include <memory>

class CollectedVisitors;
class PageTaskTarget;
class ShopClient;

// The fetch phase of a cycle: reads the visitor pages the count announced, one after another on
// the window thread or on a worker pool, holding while the run is paused and ending at a stop. Its
// waits return to the window's event loop: pages, the spacing between them and the holds.
class VisitorFetch final
{
  public:
    // Holds the cycle while the run is paused; false when it was stopped meanwhile.
    using Hold = std::function<Task<bool>(StopTicket)>;
    // The visitors collected so far, after each page or wait.
    using Progress = std::function<void(std::size_t fetched)>;

    VisitorFetch(const ShopClient& shop, RunState& run, Hold hold, Progress progress);
    VisitorFetch(const VisitorFetch&) = delete;
    VisitorFetch& operator=(const VisitorFetch&) = delete;

    // Each reads up to `pages` pages into `visitors`; false when the cycle was stopped.
    // The fetch must outlive the tasks.
    Task<bool> page_by_page(int pages, std::shared_ptr<CollectedVisitors> visitors,
                            StopTicket ticket);
    Task<bool> pooled(int pages, std::shared_ptr<CollectedVisitors> visitors, StopTicket ticket);
    // How many pages the pooled fetch asks for at a time; 0 before it began.
    int parallelism() const { return m_parallelism; }
    // A stop: pages of the pooled fetch that have not started ask for nothing.
    void close();

  private:
    const ShopClient& m_shop;
    RunState& m_run;
    Hold m_hold;
    Progress m_progress;
    int m_parallelism = 0;
    // The target of the pooled fetch in progress; none outside it.
    PageTaskTarget* m_page_target = nullptr;
};
