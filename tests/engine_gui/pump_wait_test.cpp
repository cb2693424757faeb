#include "engine/pump_wait.h"
#include "engine/qt_window_events.h"
#include "engine/thread_pool.h"
#include "engine/tick_count.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

struct WaitLength
{
    int amount;
    std::optional<int> unit;
    std::int64_t milliseconds;
};

TEST(PumpWait, UnitGivesTheMillisecondsPerAmount)
{
    // No unit or 0 means milliseconds, 1 seconds, 2 minutes and 3 hours. A larger unit is itself
    // the milliseconds per amount, so 4 × 25 gives 100. Negative amounts or units give 0, and the
    // INT_MAX row fits only in 64 bits.
    const WaitLength cases[] = {
        {500, {}, 500},
        {500, 0, 500},
        {2, 1, 2000},
        {2, 2, 120000},
        {2, 3, 7200000},
        {4, 25, 100},
        {INT_MAX, 3, std::int64_t{INT_MAX} * 3600000},
        {0, 1, 0},
        {-5, {}, 0},
        {5, -1, 0},
    };
    for (const WaitLength& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " × unit " << c.unit.value_or(-99));
        EXPECT_EQ(wait_milliseconds(c.amount, c.unit), c.milliseconds);
    }
}

TEST(PumpWait, HandlesEventsThatArriveWhileItWaits)
{
    bool timer_fired = false;
    bool posted_call_ran = false;
    std::atomic<bool> thread_call_ran = false;
    QTimer::singleShot(10, [&] { timer_fired = true; });
    QMetaObject::invokeMethod(
        qApp, [&] { posted_call_ran = true; }, Qt::QueuedConnection);
    // This call is queued from another thread after the wait has begun, so the wait must notice
    // events that arrive late, not just those already there.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        QMetaObject::invokeMethod(
            qApp, [&] { thread_call_ran = true; }, Qt::QueuedConnection);
    });

    const std::int64_t start = tick_count();
    // 150 ms is well beyond the timer's 10 and the thread's 30, so all three calls fall inside the
    // wait.
    EXPECT_TRUE(pump_wait(150));
    EXPECT_GE(tick_count() - start, 150);
    poster.join();
    EXPECT_TRUE(timer_fired);
    EXPECT_TRUE(posted_call_ran);
    EXPECT_TRUE(thread_call_ran);
}

TEST(PumpWait, SleepsWithoutHandlingEventsAwayFromTheApplicationThread)
{
    bool posted_call_ran = false;
    QMetaObject::invokeMethod(
        qApp, [&] { posted_call_ran = true; }, Qt::QueuedConnection);
    std::int64_t waited = 0;
    std::thread other([&] {
        const std::int64_t start = tick_count();
        EXPECT_TRUE(pump_wait(60));
        waited = tick_count() - start;
    });
    // The application's thread is blocked here and handles no events, so the queued call could run
    // only if the other thread's wait wrongly handled it. The join also makes waited fit to read.
    other.join();
    EXPECT_GE(waited, 60);
    EXPECT_FALSE(posted_call_ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted_call_ran);
}

PoolTask slow_task(int milliseconds)
{
    return [milliseconds] { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
}

// With the application's window events, the pool's waits keep the event loop turning.
TEST(PoolWaits, HandleApplicationEventsWhileWaiting)
{
    QtWindowEvents events;
    // A plain int is enough, since the timer fires on this same thread.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);

    const int handle = pool_create(events, 1, 1, 100);
    ASSERT_NE(handle, 0);
    ASSERT_TRUE(pool_post(handle, slow_task(80)));
    // Yielding handles no Qt events, so this loop adds no ticks of its own.
    while (pool_executing(handle) == 0)
        std::this_thread::yield();
    EXPECT_TRUE(pool_pause(handle, 1));
    EXPECT_GT(ticks, 0) << "timer events were handled inside pool_pause";

    ticks = 0;
    // The pause left the gate closed; without the resume the second task would never start and the
    // loop below would not end.
    ASSERT_TRUE(pool_resume(handle));
    ASSERT_TRUE(pool_post(handle, slow_task(80)));
    while (pool_executing(handle) == 0)
        std::this_thread::yield();
    EXPECT_TRUE(pool_destroy(handle, 0));
    EXPECT_GT(ticks, 0) << "timer events were handled inside pool_destroy";
}

// Only the application's thread has window events to handle; elsewhere nothing is handled.
TEST(QtWindowEvents, HandleEventsOnTheApplicationThreadOnly)
{
    QtWindowEvents events;
    std::atomic<int> handled{0};
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&handled] { ++handled; }, Qt::QueuedConnection);
    std::thread elsewhere([&events] { events.process_events(); });
    elsewhere.join();
    EXPECT_EQ(handled, 0) << "another thread handled the window's events";
    events.process_events();
    EXPECT_EQ(handled, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
