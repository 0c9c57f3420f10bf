#include "SolverTestSupport.h"

#include "actor/solver/LimbCalibration.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// First pose: arms out sideways and a little down; second: arms forward and down; the upper
// back leans a little in the second pose.
ArmPose firstPose()
{
    return {SolverQuat{}, degreesAbout(1, 80.0), degreesAbout(1, 85.0), degreesAbout(1, -80.0), degreesAbout(1, -85.0)};
}
ArmPose secondPose()
{
    const SolverQuat lean = degreesAbout(0, 10.0);
    const SolverQuat forward = lean * degreesAbout(0, -60.0);
    return {lean, forward, forward, forward, forward};
}

LimbSide sideOf(std::size_t limb) { return limb < 2 ? LimbSide::Right : LimbSide::Left; }
} // namespace

// The coefficients make the swing bring the arm to the horizontal (π/2 from the vertical) in
// both poses and the twist equal −d in the first pose and π/2 − d in the second.
TEST(ArmCalibration, CoefficientsSatisfyBothPoses)
{
    PositionSolver solver;
    const ArmPose first = firstPose(), second = secondPose();
    solver.standardize(true, first, second);
    for (std::size_t limb = 0; limb < 4; ++limb) {
        ASSERT_TRUE(solver.limbCalibrated(limb)) << limb;
        const LimbCalibration &c = solver.limbCalibration(limb);
        const LimbDirection d1 = limbDirection(sideOf(limb), first[0], first[limb + 1]);
        const LimbDirection d2 = limbDirection(sideOf(limb), second[0], second[limb + 1]);
        EXPECT_EQ(c.referenceAzimuth, d1.azimuth);
        EXPECT_EQ(c.referencePolar, d1.polar);
        const float p1 = kPi - d1.polar, p2 = kPi - d2.polar;
        const float a1 = d1.azimuth - kPi, a2 = d2.azimuth - kPi;
        EXPECT_NEAR((c.swingBase + c.swingSlope * a1) * p1, kHalfPi - p1, 1e-4f);
        EXPECT_NEAR((c.swingBase + c.swingSlope * a2) * p2, kHalfPi - p2, 1e-4f);
        EXPECT_NEAR((c.twistBase + c.twistSlope * a1) * p1, -a1, 1e-4f);
        EXPECT_NEAR((c.twistBase + c.twistSlope * a2) * p2, kHalfPi - a2, 1e-4f);
        EXPECT_NEAR(c.stretch, (kPi - d1.polar) / d1.polar, 1e-6f);
    }
}

TEST(ArmCalibration, CorrectedArmIsHorizontalInBothPoses)
{
    PositionSolver solver;
    const ArmPose first = firstPose(), second = secondPose();
    solver.standardize(true, first, second);
    for (std::size_t limb = 0; limb < 4; ++limb) {
        for (const ArmPose *pose : {&first, &second}) {
            SolverVec3 axis{0.0f, 1.0f, 0.0f};
            const SolverQuat corrected =
                correctLimb(sideOf(limb), (*pose)[0], (*pose)[limb + 1], solver.limbCalibration(limb), axis);
            EXPECT_NEAR(limbDirection(sideOf(limb), (*pose)[0], corrected).polar, kHalfPi, 1e-4f) << limb;
        }
    }
}

struct StandardizeCase
{
    const char *name;
    bool enable;
    int zeroUpperBackInPose;  // -1 none, else 0 or 1
    int zeroLimb;             // limb whose rotation is zero in the second pose, -1 none
    int repeatedLimb;         // limb that points the same way in both poses, -1 none
    std::array<bool, 4> calibrated;
};

class Standardize : public testing::TestWithParam<StandardizeCase> {};

TEST_P(Standardize, CalibratesOnlyUsableLimbs)
{
    const StandardizeCase &c = GetParam();
    ArmPose first = firstPose(), second = secondPose();
    if (c.zeroUpperBackInPose >= 0)
        (c.zeroUpperBackInPose == 0 ? first : second)[0] = SolverQuat{0.0f, 0.0f, 0.0f, 0.0f};
    if (c.zeroLimb >= 0)
        second[std::size_t(c.zeroLimb) + 1] = SolverQuat{0.0f, 0.0f, 0.0f, 0.0f};
    if (c.repeatedLimb >= 0) {  // the same rotation relative to the same upper back
        second[std::size_t(c.repeatedLimb) + 1] = first[std::size_t(c.repeatedLimb) + 1];
        second[0] = first[0];
    }

    PositionSolver solver;
    solver.standardize(true, firstPose(), secondPose());  // valid records beforehand
    const LimbCalibration before = solver.limbCalibration(3);
    solver.standardize(c.enable, first, second);
    for (std::size_t limb = 0; limb < 4; ++limb)
        EXPECT_EQ(solver.limbCalibrated(limb), c.calibrated[limb]) << "limb " << limb;

    SolverState saved;
    solver.saveState(saved);
    for (float v : saved.values)
        ASSERT_TRUE(std::isfinite(v));
    if (c.repeatedLimb == 3) {  // a refused limb keeps its old record
        EXPECT_EQ(solver.limbCalibration(3).swingBase, before.swingBase);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Poses, Standardize,
    testing::Values(StandardizeCase{"all", true, -1, -1, -1, {true, true, true, true}},
                    StandardizeCase{"disabled", false, -1, -1, -1, {false, false, false, false}},
                    StandardizeCase{"zeroUpperBackFirst", true, 0, -1, -1, {false, false, false, false}},
                    StandardizeCase{"zeroUpperBackSecond", true, 1, -1, -1, {false, false, false, false}},
                    StandardizeCase{"zeroRightForearm", true, -1, 1, -1, {true, false, true, true}},
                    StandardizeCase{"sameLeftForearmTwice", true, -1, -1, 3, {true, true, true, false}}),
    [](const testing::TestParamInfo<StandardizeCase> &info) { return std::string(info.param.name); });

TEST(ArmCalibration, HangingOrRaisedArmIsRefused)
{
    LimbCalibration out;
    out.swingBase = 7.0f;
    const SolverQuat up{0.0f, 0.0f, 1.0f, 0.0f};  // half a turn about y: the arm points up
    // Straight down in either pose, or straight up in the first: the system has no solution.
    EXPECT_FALSE(calibrateLimb(LimbSide::Right, {}, {}, SolverQuat{}, degreesAbout(0, -60.0), out));
    EXPECT_FALSE(calibrateLimb(LimbSide::Right, {}, {}, degreesAbout(1, 80.0), SolverQuat{}, out));
    EXPECT_FALSE(calibrateLimb(LimbSide::Right, {}, {}, up, degreesAbout(0, -60.0), out));
    EXPECT_EQ(out.swingBase, 7.0f);
}
