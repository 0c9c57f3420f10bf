#include "SolverTestSupport.h"

#include "actor/solver/LimbCalibration.h"

#include <algorithm>
#include <random>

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

LimbSide sideOf(std::size_t limb)
{
    return limb < 2 ? LimbSide::Right : LimbSide::Left;
}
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
    int zeroUpperBackInPose; // -1 none, else 0 or 1
    int zeroLimb;            // limb whose rotation is zero in the second pose, -1 none
    int repeatedLimb;        // limb that points the same way in both poses, -1 none
    std::array<bool, 4> calibrated;
};

class Standardize : public testing::TestWithParam<StandardizeCase>
{
};

TEST_P(Standardize, CalibratesOnlyUsableLimbs)
{
    const StandardizeCase &c = GetParam();
    ArmPose first = firstPose(), second = secondPose();
    if (c.zeroUpperBackInPose >= 0)
        (c.zeroUpperBackInPose == 0 ? first : second)[0] = SolverQuat{0.0f, 0.0f, 0.0f, 0.0f};
    if (c.zeroLimb >= 0)
        second[std::size_t(c.zeroLimb) + 1] = SolverQuat{0.0f, 0.0f, 0.0f, 0.0f};
    if (c.repeatedLimb >= 0) { // the same rotation relative to the same upper back
        second[std::size_t(c.repeatedLimb) + 1] = first[std::size_t(c.repeatedLimb) + 1];
        second[0] = first[0];
    }

    PositionSolver solver;
    EXPECT_TRUE(solver.standardize(true, firstPose(), secondPose()).empty()); // valid records beforehand
    const LimbCalibration before = solver.limbCalibration(3);
    const std::vector<std::string> refusals = solver.standardize(c.enable, first, second);
    for (std::size_t limb = 0; limb < 4; ++limb)
        EXPECT_EQ(solver.limbCalibrated(limb), c.calibrated[limb]) << "limb " << limb;
    // Only unusable poses are reported; missing samples are not.
    if (c.repeatedLimb == 3) {
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].rfind("left forearm: ", 0), 0u) << refusals[0];
    } else {
        EXPECT_TRUE(refusals.empty());
    }

    SolverState saved;
    solver.saveState(saved);
    for (float v : saved.values)
        ASSERT_TRUE(std::isfinite(v));
    if (c.repeatedLimb == 3) { // a refused limb keeps its old record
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

// The rotation that turns a hanging limb towards `polarDegrees` from straight down, at the
// azimuth `azimuthDegrees` (0 along +x, 90 along +y), relative to an upright upper back.
SolverQuat limbTowards(double polarDegrees, double azimuthDegrees)
{
    return degreesAbout(2, azimuthDegrees) * degreesAbout(1, -polarDegrees);
}

// Angle in degrees between two rotations.
double turnDegrees(const SolverQuat &a, const SolverQuat &b)
{
    const double d = std::fabs(double(dot(a, b))) / std::sqrt(double(dot(a, a)) * double(dot(b, b)));
    return 2.0 * std::acos(std::min(1.0, d)) * 180.0 / M_PI;
}

struct PosePairCase
{
    const char *name;
    SolverQuat upperBack2;
    SolverQuat limb1, limb2;
    bool accepted;
};

void PrintTo(const PosePairCase &c, std::ostream *out)
{
    *out << c.name;
}

class PosePair : public testing::TestWithParam<PosePairCase>
{
};

// Poses too alike for a stable correction are refused with the bound in the reason; the
// limb's record stays as it was.
TEST_P(PosePair, IsRefusedWhenTooAlike)
{
    const PosePairCase &c = GetParam();
    LimbCalibration out;
    out.swingBase = 7.0f;
    std::string refusal;
    EXPECT_EQ(calibrateLimb(LimbSide::Right, {}, c.upperBack2, c.limb1, c.limb2, out, refusal), c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(refusal.empty());
        EXPECT_NE(out.swingBase, 7.0f);
    } else {
        EXPECT_EQ(out.swingBase, 7.0f);
        EXPECT_FALSE(refusal.empty());
    }
}

const SolverQuat kLean = degreesAbout(0, 10.0);
const SolverQuat kTilt = degreesAbout(0, 3.3) * degreesAbout(1, 1.65);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PosePair,
    testing::Values(
        PosePairCase{"sidewaysThenForward", {}, limbTowards(80, 180), limbTowards(60, 270), true},
        PosePairCase{"fortyFiveDegreesApart", {}, limbTowards(80, 180), limbTowards(80, 225), true},
        PosePairCase{"twoThousandthsApart", {}, limbTowards(80, 180), degreesAbout(2, 0.002 * 180.0 / M_PI) * limbTowards(80, 180), false},
        PosePairCase{"tenDegreesApart", {}, limbTowards(80, 180), limbTowards(80, 190), false},
        // Same azimuth relative to an upper back that leans in the second pose: only rounding
        // keeps the equations from being singular.
        PosePairCase{"equalAzimuthsLeaning", kTilt, limbTowards(80, 151.7), kTilt * limbTowards(31, 151.7), false},
        PosePairCase{"hangingInSecond", {}, limbTowards(80, 180), limbTowards(2, 270), false},
        PosePairCase{"hangingInFirst", {}, SolverQuat{}, limbTowards(60, 270), false},
        PosePairCase{"raisedInFirst", {}, SolverQuat{0.0f, 0.0f, 1.0f, 0.0f}, limbTowards(60, 270), false}),
    [](const testing::TestParamInfo<PosePairCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(ArmCalibration, RefusalStatesTheBound)
{
    LimbCalibration out;
    std::string refusal;
    ASSERT_FALSE(calibrateLimb(LimbSide::Left, {}, {}, limbTowards(80, 0), limbTowards(80, 1), out, refusal));
    EXPECT_NE(refusal.find("too alike"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("at least 0.5"), std::string::npos) << refusal;
}

// Over second poses from nearly equal to far apart, every correction that is accepted follows
// a one-degree arm movement with a bounded turn of the corrected arm.
TEST(ArmCalibration, AcceptedCorrectionsFollowSmallMovesSmoothly)
{
    constexpr double kMaxTurnPerDegree = 12.0;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int accepted = 0, refused = 0;
    for (double polar1 : {70.0, 90.0}) {
        for (double polar2 : {polar1, polar1 - 20.0, 30.0, 5.0}) {
            for (double apart : {0.0, 0.1, 1.0, 5.0, 15.0, 30.0, 60.0, 90.0}) {
                for (LimbSide side : {LimbSide::Right, LimbSide::Left}) {
                    LimbCalibration c;
                    std::string refusal;
                    if (!calibrateLimb(side, {}, kLean, limbTowards(polar1, 180),
                                       kLean * limbTowards(polar2, 180 + apart), c, refusal)) {
                        ++refused;
                        continue;
                    }
                    ++accepted;
                    double worst = 0.0;
                    for (int i = 0; i < 400; ++i) {
                        const SolverQuat arm = limbTowards(5.0 + 170.0 * unit(random), 360.0 * unit(random))
                                               * degreesAbout(2, 360.0 * unit(random));
                        const SolverQuat moved = degreesAbout(int(i % 3), 1.0) * arm;
                        SolverVec3 axis{0.0f, 1.0f, 0.0f};
                        const SolverQuat before = correctLimb(side, {}, arm, c, axis);
                        const SolverQuat after = correctLimb(side, {}, moved, c, axis);
                        worst = std::max(worst, turnDegrees(before, after));
                    }
                    EXPECT_LE(worst, kMaxTurnPerDegree) << polar1 << " / " << polar2 << " at " << apart << " apart";
                }
            }
        }
    }
    EXPECT_GT(accepted, 10);
    EXPECT_GT(refused, 10);
}
