// Numbers of a BVH file: "%f" of the C locale, whichever way they are formatted.
#include "animation/BvhNumber.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

std::string bvhNumber(double value)
{
    char text[maxBvhNumberChars];
    return std::string(text, writeBvhNumber(text, value));
}

std::string printed(double value)
{
    char text[maxBvhNumberChars];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6).ptr);
}

struct NumberCase
{
    double value;
    const char *text;
};

class BvhNumber : public testing::TestWithParam<NumberCase>
{
};

TEST_P(BvhNumber, IsWrittenAsPrintfWritesIt)
{
    EXPECT_EQ(bvhNumber(GetParam().value), GetParam().text);
}

const NumberCase cases[] = {
    {0.0, "0.000000"},
    {-0.0, "-0.000000"},
    {-1e-9, "-0.000000"},    // negative below a millionth keeps its sign
    {0.0078125, "0.007812"}, // an exact tie rounds to even
    {0.0234375, "0.023438"}, // ... up when the even neighbour is above
    {double(91.5775f), "91.577499"},
    {double(-179.99998f), "-179.999985"},
    {double(1e-45f), "0.000000"},        // the smallest float
    {4294967040.0, "4294967040.000000"}, // the largest float below 2^32
    {4294967296.0, "4294967296.000000"}, // 2^32: the general conversion
    {1.0 / 120, "0.008333"},             // not a float: the general conversion
};

INSTANTIATE_TEST_SUITE_P(Values, BvhNumber, testing::ValuesIn(cases));

// Floats of every exponent, both signs, mantissas spread over their range.
TEST(BvhNumberSweep, FloatsAreWrittenAsPrintfWritesThem)
{
    int mismatches = 0;
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 65521) {
        float value = 0;
        const std::uint32_t word = std::uint32_t(bits);
        std::memcpy(&value, &word, sizeof value);
        if (!std::isfinite(value))
            continue;
        if (bvhNumber(value) != printed(value) && ++mismatches <= 5)
            ADD_FAILURE() << std::hexfloat << value << ": " << bvhNumber(value) << " instead of " << printed(value);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(BvhNumberSweep, OtherDoublesAreWrittenAsPrintfWritesThem)
{
    for (double value : {1.0 / 3, -2.0 / 3, 1e300, -1e17, 4294967296.5, std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::lowest(), std::numeric_limits<double>::denorm_min()})
        EXPECT_EQ(bvhNumber(value), printed(value)) << value;
}

} // namespace
