#include "actor/BodyDimensions.h"

#include <gtest/gtest.h>

namespace {

// Each dimension from the bone keys it is measured on; signs are dropped, missing keys are 0.
TEST(BodyDimensions, MeasuredOnTheLeftSideOfTheBoneLengthMap)
{
    const BoneLengthMap map{
        {"LeftFoot", {0, -0.15f, -0.08f, 0.17f}},
        {"LeftToeBase", {0, -0.06f, 0, 0.06f}},
        {"LeftLeg", {0, 0, -0.4f, 0.4f}},
        {"LeftUpLeg", {0, 0, -0.45f, 0.45f}},
        {"Spine1Spine2", {0, 0, 0.1f, 0.1f}},
        {"Spine1LeftUpLeg", {0.09f, 0, -0.05f, 0.103f}},
        {"Spine2", {0, 0, 0.12f, 0.12f}},
        {"Spine3", {0, 0, 0.13f, 0.13f}},
        {"Spine4", {0, 0, 0.14f, 0.14f}},
        {"NeckHead", {0, 0, 0.1f, 0.1f}},
        {"Head", {0, 0, 0.2f, 0.2f}},
        {"LeftHandLeftHandMiddle1", {0.1f, 0, 0, 0.1f}},
        {"LeftHandMiddle1", {0.04f, 0, 0, 0.04f}},
        {"LeftHandMiddle2", {0.03f, 0, 0, 0.03f}},
        {"LeftForeArm", {0.25f, 0, 0, 0.25f}},
        {"LeftArm", {0.3f, 0, 0, 0.3f}},
        {"LeftShoulder", {0.1f, 0, 0, 0.1f}},
        {"NeckLeftShoulder", {-0.05f, 0, 0, 0.05f}},
        {"RightLeg", {0, 0, -9, 9}},
    };
    BodyDimensions v;
    convertBoneLengthsToParams(map, v);
    // clang-format off
    const float expected[15] = {
        (8 + 40 + 45) + (10 + 5 + 12 + 13 + 14) + 10 + 20, // height
        8 + 40 + 45, 10 + 5 + 12 + 13 + 14, 10, 20,       // crotch, torso, neck, head
        18,                                               // hips: twice the hip joint's side offset
        (17 + 25 + 30 + 15) * 2.0f,                       // span (no "LeftHandMiddle3": 0)
        21, 8, 40, 45,                                    // foot, ankle, shin, thigh
        17, 25, 30, 15,                                   // hand, forearm, upper arm, shoulder
    };
    // clang-format on
    ASSERT_EQ(v.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(v[i], expected[i], 1e-4) << "index " << i;
}

} // namespace
