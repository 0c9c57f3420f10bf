/*
 * Checks that TickCount::nowMs follows real time in milliseconds and that its source can be
 * replaced and restored.
 */
#include "platform/TickCount.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

uint64_t fixedTick()
{
    // Too large for 32 bits, so a shortened count would show.
    return 123456789012ull;
}

TEST(TickCountTest, MonotonicMillisecondsAndReplaceableSource)
{
    const uint64_t before = TickCount::nowMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const uint64_t after = TickCount::nowMs();
    EXPECT_GE(after - before, 19u);
    EXPECT_LT(after - before, 5000u);

    TickCount::setSource(&fixedTick);
    EXPECT_EQ(TickCount::nowMs(), 123456789012ull);
    // Null brings the real clock back.
    TickCount::setSource(nullptr);
    EXPECT_GE(TickCount::nowMs(), after);
}

} // namespace
