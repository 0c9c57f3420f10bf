#include "facetrack/tracker/HeadPose.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Pose
{
    double yaw, pitch, roll;
};

// Six landmarks of a head of the usual proportions, 50 cm before a 640 x 480 camera, turned by
// `pose` (roll about the view axis first, then pitch, then yaw); the other landmarks unused.
std::vector<CameraLandmark> seenHead(const Pose &pose)
{
    struct Point
    {
        int landmark;
        double x, y, z;
    };
    const std::array<Point, 6> head{
        {{30, 0, 0, 0}, {8, 0, 70, 15}, {36, -46, -33, 28}, {45, 46, -33, 28}, {48, -29, 31, 24}, {54, 29, 31, 24}}};
    const double yaw = pose.yaw * kPi / 180, pitch = pose.pitch * kPi / 180, roll = pose.roll * kPi / 180;
    std::vector<CameraLandmark> landmarks(68);
    for (const Point &p : head) {
        // Roll clockwise in the picture (y points down), pitch the nose up, yaw it to the right.
        const double x1 = p.x * std::cos(roll) - p.y * std::sin(roll);
        const double y1 = p.x * std::sin(roll) + p.y * std::cos(roll);
        const double y2 = y1 * std::cos(pitch) + p.z * std::sin(pitch);
        const double z2 = -y1 * std::sin(pitch) + p.z * std::cos(pitch);
        const double x3 = x1 * std::cos(yaw) - z2 * std::sin(yaw);
        const double z3 = x1 * std::sin(yaw) + z2 * std::cos(yaw) + 500;
        landmarks[size_t(p.landmark)] = {QPointF(320 + 640 * x3 / z3, 240 + 640 * y2 / z3), 100};
    }
    return landmarks;
}

struct PoseCase
{
    Pose pose;
    double tolerance; // degrees
};

class HeadPoseTest : public ::testing::TestWithParam<PoseCase>
{
};

TEST_P(HeadPoseTest, TurnIsFoundFromSixLandmarks)
{
    const Pose truth = GetParam().pose;
    const std::optional<FacePose> found = HeadPose::fromLandmarks(seenHead(truth), QSize(640, 480));
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->yaw, truth.yaw, GetParam().tolerance);
    EXPECT_NEAR(found->pitch, truth.pitch, GetParam().tolerance);
    EXPECT_NEAR(found->roll, truth.roll, GetParam().tolerance);
}

// The head's proportions differ a little from the solver's, as a real one's do.
// clang-format off
INSTANTIATE_TEST_SUITE_P(HeadPose, HeadPoseTest,
                         ::testing::Values(PoseCase{{0, 0, 0}, 2}, PoseCase{{25, 0, 0}, 3}, PoseCase{{-25, 0, 0}, 3},
                                           PoseCase{{0, 15, 0}, 3}, PoseCase{{0, -15, 0}, 3},
                                           PoseCase{{0, 0, 12}, 2}, PoseCase{{0, 0, -12}, 2},
                                           PoseCase{{20, -10, 6}, 4}));
// clang-format on

TEST(HeadPose, NoPoseWithoutAFullSetOfLandmarks)
{
    EXPECT_FALSE(HeadPose::fromLandmarks(std::vector<CameraLandmark>(67), QSize(640, 480)));
    EXPECT_FALSE(HeadPose::fromLandmarks(std::vector<CameraLandmark>(68), QSize(640, 480))); // all at one point
    EXPECT_FALSE(HeadPose::fromLandmarks(seenHead({0, 0, 0}), QSize()));
}

} // namespace
