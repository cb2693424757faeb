#include "engine/completion_queue.h"
#include "engine/sync_event.h"
#include "engine/tick_count.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct TestPacket
{
    std::uintptr_t overlapped = 0;
    int bytes = 0;
    int key = 0;
};

TEST(CompletionQueue, HandsOutPacketsInPostingOrder)
{
    CompletionQueue<TestPacket> queue;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(queue.post({static_cast<std::uintptr_t>(i * 100), i, -i}));
    for (int i = 1; i <= 3; ++i) {
        const auto packet = queue.take(0);
        ASSERT_TRUE(packet);
        EXPECT_EQ(packet->overlapped, static_cast<std::uintptr_t>(i * 100));
        EXPECT_EQ(packet->bytes, i);
        // Each field gets its own value, for example 200, 2 and -2 for the second packet, so
        // swapped fields would show.
        EXPECT_EQ(packet->key, -i);
    }
    EXPECT_FALSE(queue.take(0));
}

TEST(CompletionQueue, TimedTakeWaitsItsTimeOutOnAnEmptyQueue)
{
    CompletionQueue<TestPacket> queue;
    const std::int64_t start = tick_count();
    EXPECT_FALSE(queue.take(40));
    EXPECT_GE(tick_count() - start, 40);
}

TEST(CompletionQueue, ClosingDropsPacketsRefusesUseAndWakesTakers)
{
    CompletionQueue<TestPacket> queue;
    ASSERT_TRUE(queue.post({1, 1, 1}));
    queue.close();
    EXPECT_FALSE(queue.is_open());
    EXPECT_FALSE(queue.post({2, 2, 2}));
    // The packet posted before the close is gone, not handed out late.
    EXPECT_FALSE(queue.take(0));

    queue.open();
    EXPECT_FALSE(queue.take(0)) << "a reopened queue starts empty";
    std::atomic<bool> woke{false};
    std::thread taker([&] {
        // Without a time-out, only the close below can end this wait, as nothing is posted.
        EXPECT_FALSE(queue.take());
        woke = true;
    });
    // Gives the taker time to block, so that the close has a waiting thread to wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    queue.close();
    taker.join();
    EXPECT_TRUE(woke);
}

TEST(CompletionQueue, ManyTakersShareThePacketsWithoutDuplicates)
{
    constexpr int packet_count = 2000;
    constexpr int taker_count = 4;
    CompletionQueue<TestPacket> queue;
    std::vector<std::vector<int>> taken(taker_count);
    std::vector<std::thread> takers;
    for (int t = 0; t < taker_count; ++t) {
        takers.emplace_back([&, t] {
            // The time-out is a way out: if a stop packet got lost, the taker would end after 500
            // ms instead of hanging the join.
            while (const auto packet = queue.take(500)) {
                // A negative number is the stop mark; real packets count from 0.
                if (packet->bytes < 0)
                    return;
                taken[t].push_back(packet->bytes);
            }
        });
    }
    for (int i = 0; i < packet_count; ++i)
        queue.post({0, i, 0});
    // Posted after all real packets, so in FIFO order no taker stops while one is still queued.
    // Each taker returns at its first mark, which is why there is one for each.
    for (int t = 0; t < taker_count; ++t)
        queue.post({0, -1, 0});
    for (auto& taker : takers)
        taker.join();

    std::vector<int> all;
    for (const auto& share : taken) {
        // One thread posts rising numbers, so each share must rise too, although the takers
        // interleave.
        EXPECT_TRUE(std::is_sorted(share.begin(), share.end())) << "each taker sees FIFO order";
        all.insert(all.end(), share.begin(), share.end());
    }
    // Sorted together, the shares must give 0 to 1999 exactly; a lost or doubled packet shows in
    // the size or in the comparison.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(packet_count));
    for (int i = 0; i < packet_count; ++i)
        EXPECT_EQ(all[i], i);
}

// A packet that holds something (a pool task and what it needs) gives it up when it is dropped,
// by a close or by a reopening, and when it is taken.
TEST(CompletionQueue, DroppedAndTakenPacketsReleaseWhatTheyHold)
{
    CompletionQueue<std::shared_ptr<int>> queue;
    const auto held = std::make_shared<int>(0);
    ASSERT_TRUE(queue.post(held));
    ASSERT_TRUE(queue.post(held));
    // One owner is the local pointer, the other two are the queued copies.
    EXPECT_EQ(held.use_count(), 3);
    // The returned packet is dropped at once, so its share of the ownership ends with this
    // statement.
    queue.take(0);
    EXPECT_EQ(held.use_count(), 2);
    queue.close();
    EXPECT_EQ(held.use_count(), 1);

    queue.open();
    ASSERT_TRUE(queue.post(held));
    // Opening a queue that is already open empties it as well.
    queue.open();
    EXPECT_EQ(held.use_count(), 1);
}

TEST(SyncEvent, AutoResetReleasesOneWaitPerSignal)
{
    SyncEvent event(EventReset::automatic);
    EXPECT_FALSE(event.wait(0));
    ASSERT_TRUE(event.set());
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0));

    // An event created signalled holds one signal, which the first wait uses up.
    SyncEvent created_signalled(EventReset::automatic, true);
    EXPECT_TRUE(created_signalled.wait(0));
    EXPECT_FALSE(created_signalled.wait(0));
}

TEST(SyncEvent, ManualResetStaysSignalledUntilReset)
{
    SyncEvent event(EventReset::manual, true);
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(0));
    ASSERT_TRUE(event.reset());
    const std::int64_t start = tick_count();
    EXPECT_FALSE(event.wait(30));
    EXPECT_GE(tick_count() - start, 30);

    // A set wakes every thread that waits without a time-out.
    std::vector<std::thread> waiters;
    std::atomic<int> woken{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] { woken += event.wait() ? 1 : 0; });
    // The waiters may not have started to wait yet. That does not matter, because a manual event
    // stays signalled and lets latecomers through.
    event.set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken, 3);
}

TEST(SyncEvent, ClosedEventFailsEveryOperationAndWakesWaiters)
{
    SyncEvent event(EventReset::manual);
    // A wait ended by a close returns false, which tells it from one ended by a signal.
    std::thread waiter([&] { EXPECT_FALSE(event.wait()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    event.close();
    waiter.join();
    EXPECT_FALSE(event.is_open());
    EXPECT_FALSE(event.set());
    EXPECT_FALSE(event.reset());
    EXPECT_FALSE(event.wait(0));

    // Reopening can set the signal in the same step, so the wait below succeeds without a set.
    event.open(true);
    EXPECT_TRUE(event.is_open());
    EXPECT_TRUE(event.wait(0));
}

} // namespace
