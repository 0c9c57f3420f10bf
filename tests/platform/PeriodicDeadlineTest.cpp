#include "platform/PeriodicDeadline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;

struct Wakes
{
    const char *name;
    std::vector<int> at; // ms after the start; the first deadline is at 10, then every 10
    std::vector<int> due;
    int next; // ms of the next deadline after the last wake-up
};

class Cadence : public ::testing::TestWithParam<Wakes>
{
};

TEST_P(Cadence, KeepsAbsoluteDeadlinesAndCatchesUpOnePeriodAtMost)
{
    const PeriodicDeadline::Clock::time_point start{};
    PeriodicDeadline deadline(milliseconds(10), start + milliseconds(10));
    std::vector<int> due;
    for (const int at : GetParam().at)
        due.push_back(deadline.due(start + milliseconds(at)));
    EXPECT_EQ(due, GetParam().due);
    EXPECT_EQ(deadline.next(), start + milliseconds(GetParam().next));
}

INSTANTIATE_TEST_SUITE_P(Wakes, Cadence,
                         ::testing::Values(Wakes{"OnTime", {10, 20, 30}, {1, 1, 1}, 40},
                                           Wakes{"Early", {9, 10}, {0, 1}, 20},
                                           // A timer restarted at each late wake-up would be due next at 28 and 36.
                                           Wakes{"LateWithinAPeriodKeepsThePhase", {18, 26, 30}, {1, 1, 1}, 40},
                                           Wakes{"JustUnderAPeriodLate", {19, 20}, {1, 1}, 30},
                                           Wakes{"AWholePeriodLateCatchesUpOnce", {20}, {2}, 30},
                                           Wakes{"LateByMoreThanAPeriod", {25, 30}, {2, 1}, 40},
                                           Wakes{"LongStallDropsTheRestInPhase", {65, 70}, {2, 1}, 80}),
                         [](const ::testing::TestParamInfo<Wakes> &info) { return std::string(info.param.name); });

} // namespace
