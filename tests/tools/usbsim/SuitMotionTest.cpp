// The simulated performer's motions: orientations that a suit can report, moving smoothly and
// repeating, on the nodes the standard connection expects, and a walk the solver can follow.

#include "SuitMotion.h"
#include "TestPaths.h"
#include "UsbSim.h"

#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverSegments.h"
#include "actor/solver/SyntheticGait.h"
#include "actor/solver/TakeSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int LeftFootNode = 13;
constexpr int RightFootNode = 16;

double degreesBetween(const std::array<double, 4> &a, const std::array<double, 4> &b)
{
    const double d = std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]);
    return 2.0 * std::acos(std::min(d, 1.0)) * 180.0 / M_PI;
}

double distance(const std::array<double, 3> &a, const std::array<double, 3> &b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

double horizontal(const SolverVec3 &a, const SolverVec3 &b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

class Motion : public testing::TestWithParam<int>
{
};

// Sampled every 3 ms from a second before the motion through the lead-in and two loops: no
// node jumps, and one loop later every node reports the same again.
TEST_P(Motion, UnitQuaternionsThatMoveSmoothlyAndRepeat)
{
    const SuitMotion *motion = SuitMotion::of(GetParam());
    ASSERT_NE(motion, nullptr);
    ASSERT_GT(motion->loopSeconds(), 0.0);
    const double loop = motion->loopSeconds();
    const double end = motion->leadInSeconds() + 2.0 * loop;
    std::array<SuitMotion::NodeSample, SuitMotion::NodeCount> previous;
    for (int node = 0; node < SuitMotion::NodeCount; ++node)
        previous[std::size_t(node)] = motion->sample(node, -1.0);
    for (int step = 0; - 1.0 + step * 0.003 < end; ++step) {
        const double t = -1.0 + step * 0.003;
        for (int node = 0; node < SuitMotion::NodeCount; ++node) {
            const SuitMotion::NodeSample s = motion->sample(node, t);
            const auto &q = s.quat;
            ASSERT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0, 1e-9)
                << "node " << node << " at " << t;
            ASSERT_LT(degreesBetween(q, previous[std::size_t(node)].quat), 2.0) << "node " << node << " at " << t;
            ASSERT_LT(distance(s.location, previous[std::size_t(node)].location), 0.02)
                << "node " << node << " at " << t;
            if (t >= motion->leadInSeconds()) {
                const SuitMotion::NodeSample again = motion->sample(node, t + loop);
                ASSERT_LT(degreesBetween(q, again.quat), 1e-4) << "node " << node << " at " << t;
                ASSERT_LT(distance(s.location, again.location), 1e-3) << "node " << node << " at " << t;
                ASSERT_EQ(s.planted, again.planted) << "node " << node << " at " << t;
            }
            previous[std::size_t(node)] = s;
        }
    }
}

// The performer holds one pose on both feet however long the calibration takes.
TEST_P(Motion, StandsStillInTheCalibrationPoseFirst)
{
    const SuitMotion *motion = SuitMotion::of(GetParam());
    ASSERT_NE(motion, nullptr);
    for (double t : {-600.0, -3.0, -0.011}) {
        for (int node = 0; node < SuitMotion::NodeCount; ++node) {
            const SuitMotion::NodeSample s = motion->sample(node, t);
            const SuitMotion::NodeSample pose = motion->sample(node, -1.0);
            EXPECT_EQ(s.quat, pose.quat) << "node " << node << " at " << t;
            EXPECT_EQ(s.location, pose.location) << "node " << node << " at " << t;
            EXPECT_EQ(s.planted, SuitMotion::isFootNode(node)) << "node " << node << " at " << t;
        }
    }
}

std::string motionName(const testing::TestParamInfo<int> &info)
{
    return info.param == USBSIM_MOTION_STAND ? "Stand" : info.param == USBSIM_MOTION_WALK ? "Walk" : "ArmSwing";
}

INSTANTIATE_TEST_SUITE_P(SuitMotion, Motion,
                         testing::Values(USBSIM_MOTION_STAND, USBSIM_MOTION_WALK, USBSIM_MOTION_ARMSWING), motionName);

TEST(SuitMotion, StillNodesHaveNone)
{
    EXPECT_EQ(SuitMotion::of(USBSIM_MOTION_STILL), nullptr);
    EXPECT_EQ(SuitMotion::of(99), nullptr);
}

// Node n reports the rotation of the segment that the standard connection's sensor n + 1 drives.
TEST(SuitMotion, NodesReportTheSegmentsOfTheStandardConnection)
{
    ModelConnection connection;
    ASSERT_TRUE(connection.loadFile(testpaths::sourceDir()
                                    + QStringLiteral("/resources/Resources/Templates/stdBipedModel.mcc")))
        << connection.errorString().toStdString();
    ASSERT_EQ(connection.getEntries().size(), SuitMotion::NodeCount);
    for (const ModelConnection::Entry *entry : connection.getEntries()) {
        const int node = int(names::nodePositionOfSensorType(entry->sensorType));
        ASSERT_GE(node, 0);
        ASSERT_LT(node, SuitMotion::NodeCount);
        // Segment i is driven by bone i.
        EXPECT_EQ(names::modelBoneIndex(entry->connectedBone.toStdString()), int(SuitMotion::segmentOfNode(node)))
            << entry->connectedBone.toStdString();
        EXPECT_EQ(entry->navigatenode != 0, SuitMotion::isFootNode(node)) << entry->connectedBone.toStdString();
    }
}

// The walk as the live road hands it to the solver: the node rotations on their segments, the
// fixed bones at rest, the feet's contacts and locations on the toe records. Each planted foot
// stays where it landed, the body covers a stride a second and comes round the circle.
TEST(SuitMotion, WalkPlantsTheFeetAndComesRoundTheCircle)
{
    const SuitMotion &walk = *SuitMotion::of(USBSIM_MOTION_WALK);
    const double start = walk.leadInSeconds();
    const int frames = int((start + 2.0 * walk.loopSeconds()) * SuitMotion::FramesPerSecond);
    std::vector<TakeFrame> take;
    for (int k = -100; k < frames; ++k) {
        const double t = k / SuitMotion::FramesPerSecond;
        TakeFrame f;
        for (int node = 0; node < SuitMotion::NodeCount; ++node) {
            const auto q = walk.sample(node, t).quat;
            f.rotations[SuitMotion::segmentOfNode(node)] = {float(q[0]), float(q[1]), float(q[2]), float(q[3])};
        }
        for (const auto &[node, contact, foot] : {std::tuple{LeftFootNode, &f.leftContact, &f.leftFoot},
                                                  std::tuple{RightFootNode, &f.rightContact, &f.rightFoot}}) {
            const SuitMotion::NodeSample s = walk.sample(node, t);
            *contact = s.planted;
            *foot = {float(s.location[0]), float(s.location[1]), float(s.location[2])};
        }
        take.push_back(f);
    }
    const SyntheticGait body;
    TakeSolverStore store;
    SolverState initial;
    PositionSolver{}.saveState(initial);
    store.states.push_back(initial);
    const TakeSolveResult solved = solveTake(TakeSolveMode::Load, body.geometry(), take, 0, store);
    ASSERT_TRUE(solved.ok) << solved.error;
    const auto at = [&](std::size_t k, std::size_t segment) { return solved.frames[k].positions[segment]; };

    // Every stance, from the frame after the landing: the toe stays put on the ground.
    int stances = 0;
    for (const auto &[toe, left] : {std::pair{SegLeftToe, true}, std::pair{SegRightToe, false}}) {
        for (std::size_t k = 101; k < take.size(); ++k) {
            const bool planted = left ? take[k].leftContact : take[k].rightContact;
            const bool before = left ? take[k - 1].leftContact : take[k - 1].rightContact;
            if (!planted || !before)
                continue;
            ++stances;
            EXPECT_LT(horizontal(at(k, toe), at(k - 1, toe)), 1e-4) << "frame " << k;
            EXPECT_NEAR(at(k, toe).z, 0.0f, 1e-4) << "frame " << k;
        }
    }
    EXPECT_GT(stances, frames / 2);

    const std::size_t walking = 100 + std::size_t(start * SuitMotion::FramesPerSecond);
    const SolverVec3 stood = at(50, SegPelvis);
    EXPECT_GT(horizontal(at(walking + 100, SegPelvis), stood), SuitMotion::walkStride() * 0.9);
    double farthest = 0.0;
    for (std::size_t k = 0; k < take.size(); ++k)
        farthest = std::max(farthest, horizontal(at(k, SegPelvis), stood));
    EXPECT_GT(farthest, 2.0);
    EXPECT_LT(farthest, 5.0);
    const std::size_t loop = std::size_t(walk.loopSeconds() * SuitMotion::FramesPerSecond);
    EXPECT_LT(horizontal(at(walking + loop, SegPelvis), at(walking, SegPelvis)), 0.05);
}

} // namespace
