/*
 * Checks interpolation, shoulder and toe-bend arithmetic with worked cases, then the assembled
 * pose when the sensors read identity. The small functions are called directly with table values.
 * The pose tests first solve a standing frame to initialise the solver and then a frame with
 * identity rotations, so the expected offsets between joints are plain axis directions times
 * segment lengths. One of them also edits the saved state between these two frames.
 */
#include "SolverTestSupport.h"

#include "actor/solver/ToeBend.h"
#include "actor/solver/UpperBodyMath.h"

namespace {
// q and -q describe the same rotation, but the sign decides which way round a plain interpolation
// would go.
SolverQuat negated(const SolverQuat &q)
{
    return {-q.w, -q.x, -q.y, -q.z};
}

struct SlerpCase
{
    // Becomes part of the test name, so it has to be unique within the list and free of spaces.
    const char *name;
    SolverQuat q0, q1;
    float t;
    SolverQuat expected;
};

class SpineSlerp : public testing::TestWithParam<SlerpCase>
{
};

TEST_P(SpineSlerp, TakesTheShortWay)
{
    // From 20 to 0 degrees the angle at t is 20 - 20 * t: 10 at 0.5 and -5 at 1.25, past the end,
    // whatever the sign of q1. From 170 to -170 degrees the short way leads through 180; the long
    // way would give 0.
    const SlerpCase &c = GetParam();
    expectSameRotation(quatSlerp(c.q0, c.q1, c.t), c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpineSlerp,
    testing::Values(
        SlerpCase{"identity", {}, {}, 1.25f, {}},
        SlerpCase{"halfway", degreesAbout(2, 20.0), {}, 0.5f, degreesAbout(2, 10.0)},
        SlerpCase{"extrapolated", degreesAbout(2, 20.0), {}, 1.25f, degreesAbout(2, -5.0)},
        SlerpCase{"oppositeSignHalfway", degreesAbout(2, 20.0), negated({}), 0.5f, degreesAbout(2, 10.0)},
        SlerpCase{"oppositeSignExtrapolated", degreesAbout(2, 20.0), negated({}), 1.25f, degreesAbout(2, -5.0)},
        SlerpCase{"acrossHalfTurn", degreesAbout(2, 170.0), degreesAbout(2, -170.0), 0.5f, degreesAbout(2, 180.0)}),
    [](const testing::TestParamInfo<SlerpCase> &info) { return std::string(info.param.name); });

TEST(Shoulder, AlignedWithChestTurnsWithIt)
{
    // With both rotations equal there is nothing to blend, so neither the side nor the 0.15 may
    // make a difference.
    for (const SolverQuat chest : {SolverQuat{}, degreesAbout(2, 35.0), degreesAbout(0, -20.0) * degreesAbout(1, 15.0)})
        for (LimbSide side : {LimbSide::Left, LimbSide::Right})
            expectSameRotation(synthesizeShoulder(side, 0.15f, chest, chest), chest, 1e-5f);
}

struct ToeCase
{
    // Heights of toe base and tip over the ground, toe length, and the expected bend in radians.
    float base, tip, length, angle;
};

class ToeBendAngle : public testing::TestWithParam<ToeCase>
{
};

TEST_P(ToeBendAngle, BendsOnlyBelowGround)
{
    const ToeCase &c = GetParam();
    const float u = toeBendAngle(c.base, c.tip, c.length);
    // Two cases push a ratio outside the range of acos and one has length 0. A drop of 0.12 over
    // 0.05 gives 2.4 and counts as straight down, angle 0, which leaves acos(0.4).
    ASSERT_TRUE(std::isfinite(u));
    EXPECT_NEAR(u, c.angle, 1e-6f);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ToeBendAngle,
    testing::Values(ToeCase{0.02f, -0.01f, 0.05f, std::acos(0.4f) - std::acos(0.6f)},
                    ToeCase{0.02f, 0.0f, 0.05f, 0.0f},  // tip on the ground: no bend
                    ToeCase{-0.01f, -0.04f, 0.05f, float(M_PI - std::acos(0.6) - std::acos(0.2))},
                    ToeCase{-0.06f, -0.07f, 0.05f, 0.0f},          // base lower than the toe is long
                    ToeCase{0.02f, -0.1f, 0.05f, std::acos(0.4f)},  // tip further down than the toe reaches
                    ToeCase{0.0f, -0.01f, 0.0f, 0.0f}));
// clang-format on

class IdentityPose : public testing::Test
{
protected:
    // Initialise, then solve a frame whose sensors all read identity.
    std::vector<boneOutput> solve(PositionSolver &solver)
    {
        TakeRunner run(gait, solver);
        run.solve(0);
        TakeFrame frame = gait.frames()[1];
        frame.rotations.fill(SolverQuat{});
        fillSolverRecords(gait.geometry(), frame, run.inputs, run.outputs);
        EXPECT_TRUE(solver.solveFrame(run.inputs, run.outputs));
        return run.outputs;
    }

    SyntheticGait gait = [] {
        SyntheticGait g;
        g.stand(2);
        return g;
    }();
};

TEST_F(IdentityPose, ArmsHangFromTheShoulders)
{
    PositionSolver solver;
    const std::vector<boneOutput> out = solve(solver);
    const auto len = [this](std::size_t k) { return gait.geometry().lengths[k]; };
    // At rest the right arm points along -x and the left along +x. Turning -90 degrees about y
    // takes -x to -z, and +90 takes +x to -z, so both hang down with opposite signs.
    for (std::size_t k : {SegRightUpperArm, SegRightForearm, SegRightHand})
        expectSameRotation(out[k].rotationA, degreesAbout(1, -90.0));
    for (std::size_t k : {SegLeftUpperArm, SegLeftForearm, SegLeftHand})
        expectSameRotation(out[k].rotationA, degreesAbout(1, 90.0));
    expectSameRotation(out[SegRightShoulder].rotationA, SolverQuat{});
    expectSameRotation(out[SegRightUpperArm].rotationC, degreesAbout(1, -90.0));
    expectSameRotation(out[SegLeftUpperArm].rotationC, degreesAbout(1, 90.0));

    expectNear(out[SegRightShoulder].position, out[SegLeftShoulder].position, 0.0f);
    expectNear(out[SegRightUpperArm].position - out[SegRightShoulder].position, {-len(SegRightShoulder), 0, 0}, 1e-6f);
    expectNear(out[SegLeftUpperArm].position - out[SegLeftShoulder].position, {len(SegLeftShoulder), 0, 0}, 1e-6f);
    expectNear(out[SegRightForearm].position - out[SegRightUpperArm].position, {0, 0, -len(SegRightUpperArm)}, 1e-6f);
    expectNear(out[SegLeftHand].position - out[SegLeftForearm].position, {0, 0, -len(SegLeftForearm)}, 1e-6f);
    // The trunk stacks straight up from the pelvis.
    expectNear(out[SegL3].position - out[SegPelvis].position, {0, 0, gait.geometry().pelvisToL3}, 1e-6f);
    expectNear(out[SegHead].position - out[SegNeck].position, {0, 0, len(SegNeck)}, 1e-6f);
}

TEST_F(IdentityPose, HeadingTurnsPelvisAndOriginShiftsEverything)
{
    PositionSolver plain, turned;
    const std::vector<boneOutput> reference = solve(plain);

    TakeRunner run(gait, turned);
    run.solve(0);
    SolverState s;
    turned.saveState(s);
    // Changed after the initialising frame, so the next frame is the first to be solved with these
    // values.
    s.values[507] = float(M_PI / 2.0); // heading
    s.values[510] = 1.0f;              // origin offset x, y
    s.values[511] = 2.0f;
    turned.restoreState(s);
    TakeFrame frame = gait.frames()[1];
    frame.rotations.fill(SolverQuat{});
    fillSolverRecords(gait.geometry(), frame, run.inputs, run.outputs);
    ASSERT_TRUE(turned.solveFrame(run.inputs, run.outputs));

    // The offset is subtracted from the positions, and the heading does not turn them.
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        expectNear(run.outputs[k].position, reference[k].position - SolverVec3{1.0f, 2.0f, 0.0f}, 1e-6f);
    expectNear(run.outputs[SegL5].position, {-1.0f, -2.0f, 0.0f}, 0.0f); // never solved, only shifted
    // The heading is multiplied on the right of rotationB to give rotationC, while rotationB
    // itself stays as it was.
    expectSameRotation(run.outputs[SegPelvis].rotationB, reference[SegPelvis].rotationB, 0.0f);
    expectSameRotation(run.outputs[SegPelvis].rotationC, reference[SegPelvis].rotationB * degreesAbout(2, 90.0));
}
} // namespace
