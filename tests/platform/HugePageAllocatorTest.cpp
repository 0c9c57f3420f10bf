#include "platform/HugePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using List = std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>>;
constexpr std::size_t perHugePage = HugePageRegion::pageBytes / sizeof(std::uint32_t);

bool onHugePageBoundary(const void *p)
{
    return reinterpret_cast<std::uintptr_t>(p) % HugePageRegion::pageBytes == 0;
}

} // namespace

// Take-sized lists lie on regions of their own; growing onto one and shrinking off it, copying
// and swapping with a heap block keep every element.
TEST(HugePageAllocator, PutsLargeBlocksOnRegionsAndKeepsElementsAcrossBlocks)
{
    List list(100);
    std::iota(list.begin(), list.end(), 0u);

    list.resize(3 * perHugePage + 5);
    EXPECT_TRUE(onHugePageBoundary(list.data()));
    std::iota(list.begin() + 100, list.end(), 100u);

    List copy = list;
    EXPECT_TRUE(onHugePageBoundary(copy.data()));
    List small(7, 9u);
    small.swap(copy);
    EXPECT_EQ(copy, List(7, 9u));
    ASSERT_EQ(small.size(), list.size());
    for (std::size_t i = 0; i < small.size(); ++i)
        ASSERT_EQ(small[i], i) << i;

    list.resize(10);
    list.shrink_to_fit();
    EXPECT_EQ(list, List({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}
