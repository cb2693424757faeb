/*
 * Fixes the local clock at chosen moments and compares both forms of millis_timestamp with known
 * values.
 */
#include "engine/local_clock.h"
#include "shop/shop_client.h"

#include <gtest/gtest.h>

namespace {

TEST(MillisTimestampTest, CountsFromEightOClockOnTheFirstDayOf1970)
{
    struct Case
    {
        LocalDateTime now;
        const char* millis;
        const char* seconds;
    };
    // In the last case 1 s and 5 ms give 1005 in both forms; dividing by 1000 would give 1.
    const Case cases[] = {
        {{2015, 1, 30, 9, 5, 7, 42}, "1422579907042", "1422579907"},
        {{2001, 9, 9, 9, 46, 40, 999}, "1000000000999", "1000000000"},
        {{2024, 2, 29, 8, 0, 0, 0}, "1709164800000", "1709164800"},
        {{1970, 1, 1, 8, 0, 1, 5}, "1005", "1005"},
    };
    for (const auto& test : cases) {
        set_local_clock([&] { return test.now; });
        EXPECT_EQ(millis_timestamp(false), test.millis);
        EXPECT_EQ(millis_timestamp(true), test.seconds);
    }
    // The installed lambda refers to this test's locals, so it must not outlive them.
    set_local_clock({});
}

} // namespace
