#include "actor/BodyDimensions.h"

#include <gtest/gtest.h>

namespace {

// The left side measured, absolute values in metres, centimetres out; derived rows summed.
TEST(BodyDimensions, MeasuredFromTheBoneLengthMap)
{
    const BoneLengthMap lengths{
        {QStringLiteral("LeftFoot"), {0.0f, -0.1f, -0.08f, 0.13f}},
        {QStringLiteral("LeftToeBase"), {0.0f, 0.12f, 0.0f, 0.12f}},
        {QStringLiteral("LeftLeg"), {0.0f, 0.0f, -0.42f, -0.42f}},
        {QStringLiteral("LeftUpLeg"), {0.0f, 0.0f, -0.45f, 0.45f}},
        {QStringLiteral("Spine1Spine2"), {0.0f, 0.0f, 0.1f, 0.1f}},
        {QStringLiteral("Spine1LeftUpLeg"), {0.09f, 0.0f, -0.07f, 0.11f}},
        {QStringLiteral("Spine2"), {0.0f, 0.0f, 0.11f, 0.11f}},
        {QStringLiteral("Spine3"), {0.0f, 0.0f, 0.12f, 0.12f}},
        {QStringLiteral("Spine4"), {0.0f, 0.0f, 0.13f, 0.13f}},
        {QStringLiteral("NeckHead"), {0.0f, 0.0f, 0.1f, 0.1f}},
        {QStringLiteral("Head"), {0.0f, 0.0f, 0.2f, 0.2f}},
        {QStringLiteral("LeftHandLeftHandMiddle1"), {0.08f, 0.0f, 0.0f, 0.08f}},
        {QStringLiteral("LeftHandMiddle1"), {0.03f, 0.0f, 0.0f, 0.03f}},
        {QStringLiteral("LeftHandMiddle2"), {0.02f, 0.0f, 0.0f, 0.02f}},
        {QStringLiteral("LeftHandMiddle3"), {0.02f, 0.0f, 0.0f, 0.02f}},
        {QStringLiteral("LeftForeArm"), {0.26f, 0.0f, 0.0f, 0.26f}},
        {QStringLiteral("LeftArm"), {0.3f, 0.0f, 0.0f, 0.3f}},
        {QStringLiteral("LeftShoulder"), {0.15f, 0.0f, 0.0f, 0.15f}},
        {QStringLiteral("NeckLeftShoulder"), {-0.04f, 0.0f, 0.0f, 0.04f}},
    };
    std::map<int, float> values;
    convertBoneLengthsToParams(lengths, values);
    const float expected[15] = {178, 95, 53, 10, 20, 18, 180, 22, 8, 42, 45, 15, 26, 30, 19};
    ASSERT_EQ(values.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-4) << "row " << i;

    values.clear();
    convertBoneLengthsToParams({}, values);
    ASSERT_EQ(values.size(), 15u) << "missing keys count as zeros";
    for (const auto &[index, value] : values)
        EXPECT_EQ(value, 0.0f) << index;
}

} // namespace
