#include "engine/thread_pool.h"
#include "engine/tick_count.h"
#include "tests/engine/pool_test_support.h"

#include <array>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace pool_test;

constexpr int task_limit = 50000;
constexpr int max_live_pools = 4;
constexpr int run_for_ms = 2500;

std::array<std::atomic<int>, task_limit> run_counts{};

PoolTask counting_task(int task)
{
    return [task] {
        run_counts[task].fetch_add(1);
        // Some tasks take a little while, so that workers are busy and the manager adds workers.
        if (task % 5 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
}

struct LivePool
{
    int handle = 0;
    std::vector<int> tasks;
};

class PoolStress : public PoolTest
{
  protected:
    void post_some(LivePool& pool, int count)
    {
        for (int i = 0; i < count && m_next_task < task_limit; ++i, ++m_next_task) {
            if (pool_post(pool.handle, counting_task(m_next_task)))
                pool.tasks.push_back(m_next_task);
        }
    }

    LivePool take_random_pool()
    {
        const std::size_t index = m_random() % m_live.size();
        LivePool pool = std::move(m_live[index]);
        m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(index));
        return pool;
    }

    // Destroys a pool that has left the live list, so that handlers no longer post to it.
    void destroy(LivePool pool, int mode)
    {
        EXPECT_TRUE(pool_destroy(pool.handle, mode));
        if (mode == 1 || mode == 3)
            m_must_run.insert(m_must_run.end(), pool.tasks.begin(), pool.tasks.end());
    }

    std::mt19937 m_random{20150130};
    std::vector<LivePool> m_live;
    std::vector<int> m_must_run;
    int m_next_task = 0;
};

// Creates, posts to, pauses, resumes and destroys pools while their tasks run, with handlers
// that post from inside the waits. No task may run twice, no task may be lost when its pool
// was destroyed in a mode that runs queued tasks, and every record must be free at the end.
TEST_F(PoolStress, RandomOperationsKeepEveryTaskAndRecordAccountedFor)
{
    for (auto& count : run_counts)
        count = 0;
    set_events_hook([this] {
        if (!m_live.empty() && m_random() % 4 == 0)
            post_some(m_live[m_random() % m_live.size()], 1);
    });

    const std::int64_t end = tick_count() + run_for_ms;
    int operations = 0;
    while (tick_count() < end && m_next_task < task_limit) {
        ++operations;
        const unsigned choice = m_random() % 10;
        if (m_live.empty() || (choice < 2 && m_live.size() < max_live_pools)) {
            const int core = 1 + static_cast<int>(m_random() % 3);
            const int handle =
                pool_create(hooked_events(), core, core + static_cast<int>(m_random() % 4), 100);
            ASSERT_NE(handle, 0);
            m_live.push_back({handle, {}});
            continue;
        }
        LivePool& pool = m_live[m_random() % m_live.size()];
        if (choice < 6) {
            post_some(pool, 1 + static_cast<int>(m_random() % 8));
        } else if (choice == 6) {
            EXPECT_TRUE(pool_pause(pool.handle, static_cast<int>(m_random() % 2), 20));
        } else if (choice == 7) {
            EXPECT_TRUE(pool_resume(pool.handle));
        } else {
            destroy(take_random_pool(), static_cast<int>(m_random() % 4));
        }
    }
    while (!m_live.empty())
        destroy(take_random_pool(), 1);
    set_events_hook(nullptr);

    ASSERT_TRUE(wait_until(all_records_free, 20000));
    int ran = 0;
    for (int task = 0; task < m_next_task; ++task) {
        ASSERT_LE(run_counts[task], 1) << "task " << task << " ran twice";
        ran += run_counts[task];
    }
    for (const int task : m_must_run)
        ASSERT_EQ(run_counts[task], 1) << "task " << task << " was lost";
    EXPECT_GT(operations, 100);
    EXPECT_GT(ran, 100);
    RecordProperty("operations", operations);
    RecordProperty("tasks_run", ran);
}

} // namespace
