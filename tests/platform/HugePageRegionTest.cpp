/*
 * Tests the memory regions made of whole huge pages: their size, alignment, zeroed content and
 * transfer by move. The fixture runs each test with the huge-page advice on and off, as both must
 * give the same visible result. The advice is a static setting, so the fixture puts it back after
 * each test.
 */
#include "platform/HugePageRegion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

// Regions with and without the huge-page advice (what a system without huge pages gets).
class HugePageRegionTest : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { HugePageRegion::setAdvised(GetParam()); }
    void TearDown() override { HugePageRegion::setAdvised(before); }

    // Initialised when the fixture is constructed, which GoogleTest does for each test before
    // SetUp, so it holds the setting from before the change.
    const bool before = HugePageRegion::advised();
};

} // namespace

TEST_P(HugePageRegionTest, GivesZeroedAlignedWholeHugePages)
{
    // The sizes lie around the page boundary: one byte and a full page each take one page, one
    // byte more takes two, and 7 bytes short of five takes five.
    for (const std::size_t bytes : {std::size_t(1), hugePage, hugePage + 1, 5 * hugePage - 7}) {
        SCOPED_TRACE(bytes);
        HugePageRegion region(bytes);
        ASSERT_NE(region.data(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region.data()) % hugePage, 0u);
        EXPECT_EQ(region.size() % hugePage, 0u);
        EXPECT_GE(region.size(), bytes);
        // Together with the two checks above, this leaves the next multiple of the page size as
        // the one possible result.
        EXPECT_LT(region.size(), bytes + hugePage);
        const auto *bytesIn = static_cast<const std::uint8_t *>(region.data());
        EXPECT_EQ(bytesIn[0], 0);
        EXPECT_EQ(bytesIn[region.size() - 1], 0);
        // Writing the whole region shows that it is usable to its last byte, and leaves dirty
        // memory behind that a later region must not show.
        std::memset(region.data(), 0x5A, region.size());
    }
    const HugePageRegion none(0);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(none.size(), 0u);
}

TEST_P(HugePageRegionTest, MovesOwnership)
{
    HugePageRegion a(hugePage);
    static_cast<std::uint8_t *>(a.data())[10] = 7;
    void *const at = a.data();
    HugePageRegion b(std::move(a));
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(b.data(), at);
    HugePageRegion c(3 * hugePage);
    // The target already owns three pages; afterwards it must report the one page it took over, so
    // the size moves along with the pointer.
    c = std::move(b);
    EXPECT_EQ(c.data(), at);
    EXPECT_EQ(c.size(), hugePage);
    EXPECT_EQ(static_cast<std::uint8_t *>(c.data())[10], 7);
}

INSTANTIATE_TEST_SUITE_P(Advice, HugePageRegionTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "huge" : "plain"; });
