#include "actor/solver/SolverStateList.h"
#include "platform/HugePageRegion.h"

#include <gtest/gtest.h>

namespace {

SolverState stateOf(std::size_t values, std::size_t flags, float seed)
{
    SolverState s;
    for (std::size_t i = 0; i < values; ++i)
        s.values.push_back(seed + 0.25f * float(i));
    for (std::size_t i = 0; i < flags; ++i)
        s.flags.push_back((i + std::size_t(seed)) % 3 == 0);
    return s;
}

// Lists on huge pages and on plain memory, as a system without huge pages gives.
class SolverStateListTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { HugePageRegion::setAdvised(GetParam()); }
    void TearDown() override { HugePageRegion::setAdvised(before); }

    const bool before = HugePageRegion::advised();
};

} // namespace

TEST_P(SolverStateListTest, HoldsEachStateAsGiven)
{
    SolverStateList list;
    EXPECT_TRUE(list.empty());
    for (int k = 0; k < 5; ++k)
        list.push_back(stateOf(512, 22, float(k)));
    ASSERT_EQ(list.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        const SolverStateView v = list[std::size_t(k)];
        EXPECT_EQ(v.valueCount, 512u);
        EXPECT_EQ(v.flagCount, 22u);
        EXPECT_TRUE(v.sameAs(stateOf(512, 22, float(k)))) << k;
        EXPECT_EQ(v.state().values, stateOf(512, 22, float(k)).values);
        EXPECT_EQ(v.state().flags, stateOf(512, 22, float(k)).flags);
    }
    EXPECT_FALSE(list[1].sameAs(list[2]));
    EXPECT_FALSE(list[1].sameAs(stateOf(511, 22, 1.0f)));
    EXPECT_FALSE(list[1].sameAs(stateOf(512, 21, 1.0f)));

    // A copy is a list of its own.
    SolverStateList copy = list;
    copy.assign(1, stateOf(512, 22, 9.0f));
    EXPECT_TRUE(list[1].sameAs(stateOf(512, 22, 1.0f)));
    EXPECT_TRUE(copy[1].sameAs(stateOf(512, 22, 9.0f)));
    EXPECT_TRUE(copy[4].sameAs(list[4]));
}

// A take's list is sized once: reset for a take no longer than the last keeps its memory, and
// resizing keeps the states before the cut.
TEST_P(SolverStateListTest, KeepsItsMemoryFromTakeToTake)
{
    SolverStateList list;
    list.reset(6001, 540, 22);
    ASSERT_EQ(list.size(), 6001u);
    EXPECT_EQ(list[6000].valueCount, 0u) << "states start empty";
    list.assign(0, stateOf(540, 22, 3.0f));
    const float *first = list[0].values;
    const std::size_t bytes = list.memoryBytes();
    EXPECT_GE(bytes, 6001u * (4 * 540 + 22));

    list.reset(1000, 512, 22);
    EXPECT_EQ(list.size(), 1000u);
    EXPECT_EQ(list[0].valueCount, 0u);
    EXPECT_EQ(list[0].values, first);
    EXPECT_EQ(list.memoryBytes(), bytes);

    for (std::size_t k = 0; k < 1000; ++k)
        list.assign(k, stateOf(512, 22, float(k)));
    list.resize(10);
    list.resize(20);
    EXPECT_TRUE(list[9].sameAs(stateOf(512, 22, 9.0f)));
    EXPECT_EQ(list[10].valueCount, 0u);
    EXPECT_EQ(list[0].values, first);
}

// A state larger than the room of the records (another calibration, a damaged take) still fits,
// and the states already there stay as they were.
TEST_P(SolverStateListTest, MakesRoomForALargerState)
{
    SolverStateList list;
    list.reset(4, 512, 22);
    for (std::size_t k = 0; k < 4; ++k)
        list.assign(k, stateOf(512, 22, float(k)));
    list.assign(2, stateOf(540, 30, 7.0f));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[2].sameAs(stateOf(540, 30, 7.0f)));
    for (std::size_t k : {0u, 1u, 3u})
        EXPECT_TRUE(list[k].sameAs(stateOf(512, 22, float(k)))) << k;

    SolverStateList empty;
    empty.swap(list);
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(empty[3].sameAs(stateOf(512, 22, 3.0f)));
}

INSTANTIATE_TEST_SUITE_P(Advice, SolverStateListTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "huge" : "plain"; });
