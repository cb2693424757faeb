#include "engine/thread_pool.h"
#include "engine/window_events.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <thread>

namespace {

std::atomic<int> finished{0};

void empty_task()
{
    finished.fetch_add(1, std::memory_order_relaxed);
}

// Posts a batch of empty tasks and waits until every one has run: the cost per task of
// pool_post, the queue and a worker's run. Arguments: batch size, core workers (no extras).
void PostAndRunEmptyTasks(benchmark::State& state)
{
    const int batch = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    const int handle = pool_create(no_window_events(), workers, workers);
    for (auto _ : state) {
        finished = 0;
        for (int task = 0; task < batch; ++task)
            pool_post(handle, empty_task);
        while (finished.load(std::memory_order_relaxed) < batch)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    pool_destroy(handle, 1);
}

BENCHMARK(PostAndRunEmptyTasks)->Args({1000, 1})->Args({1000, 2})->Args({1000, 5})->UseRealTime();

} // namespace

BENCHMARK_MAIN();
