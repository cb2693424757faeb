/*
 * Checks that after use_one_heap_arena() several threads allocating at the same time still share
 * one glibc arena. Latches hold the threads while each owns a block, and the arenas are counted
 * from the allocator's own XML report. With another allocator or under the sanitizers the test is
 * skipped.
 */
#include "engine/heap_arenas.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#define QINGHE_GLIBC_HEAP 1
#endif

namespace {

#if defined(QINGHE_GLIBC_HEAP)
// The arenas glibc's allocator keeps, as its own report lists them.
int heap_arenas()
{
    char* report = nullptr;
    std::size_t size = 0;
    // The stream allocates the buffer itself. Pointer and size are valid only after fclose, and
    // the caller frees the buffer.
    FILE* stream = open_memstream(&report, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    const std::string text(report, size);
    std::free(report);
    int arenas = 0;
    for (std::size_t at = 0; (at = text.find("<heap nr=", at)) != std::string::npos; ++at)
        ++arenas;
    return arenas;
}
#endif

// Runs in a process of its own (each test does), so no thread has allocated before it.
TEST(HeapArenasTest, ThreadsThatAllocateAtOnceShareOneArena)
{
#if !defined(QINGHE_GLIBC_HEAP)
    GTEST_SKIP() << "the allocator is not glibc's";
#else
    // Must come before the threads start, as they may get arenas of their own with their first
    // allocation.
    use_one_heap_arena();
    constexpr int kThreads = 4;
    // The extra count is for the main thread, which waits on the same latch.
    std::latch all_allocated(kThreads + 1);
    std::latch may_free(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            // The volatile pointer keeps the compiler from removing the otherwise unused
            // allocation.
            void* volatile block = std::malloc(1000);
            all_allocated.count_down();
            may_free.wait();
            std::free(block);
        });
    all_allocated.arrive_and_wait();
    const int arenas = heap_arenas();
    may_free.count_down();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(arenas, 1);
#endif
}

} // namespace
