/*
 * Follows a solver through its special frames: the initialising first frame, a rescale to new bone
 * lengths and a return to the origin. The fixture joins a standing gait, a solver and a runner;
 * tests use run.solve for plain frames and fill the records themselves when they need another
 * solve call or other lengths. A request is a flag set before a solve and found cleared
 * afterwards.
 */
#include "SolverTestSupport.h"

namespace {
class Lifecycle : public testing::Test
{
protected:
    Lifecycle() { gait.stand(6); }

    float length(std::size_t k) const { return gait.geometry().lengths[k]; }

    SyntheticGait gait;
    PositionSolver solver;
    // Must stay declared after gait and solver: members are built in declaration order, and the
    // runner's constructor reads the gait's geometry and writes to the solver.
    TakeRunner run{gait, solver};
};
} // namespace

TEST_F(Lifecycle, FirstFrameStandsInTheStandPose)
{
    const std::vector<boneOutput> &out = run.solve(0);
    EXPECT_FALSE(solver.needInit);
    // Compared with zero tolerance below, so the roundings count: a float product, widened to
    // double for the root, then rounded once to float. A foot length of 0.2 gives about -0.1732.
    const float y = float(double(length(SegLeftFoot) * -0.5f) * std::sqrt(3.0));
    expectNear(out[SegLeftToe].position, {0.5f * length(SegPelvis), y, 0.0f}, 0.0f);
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        const SolverQuat &o = solver.offsetQuat(k); // the state rotations are the offsets
        // The offset is applied on top of a state rotation equal to it, so a lower leg with a 6
        // degree offset comes out at 12 degrees.
        expectSameRotation(out[k].rotationA, k >= SegRightUpperLeg ? o * o : SolverQuat{}, 1e-6f);
        const bool upperBody = k >= SegL5 && k <= SegLeftHand; // B follows A there
        expectSameRotation(out[k].rotationB, upperBody ? SolverQuat{} : o * o, 1e-6f);
    }
    // The upper body is not placed on this frame.
    expectNear(out[SegHead].position, {0.0f, 0.0f, 0.0f}, 0.0f);
}

TEST_F(Lifecycle, ForcedFirstFrameOnlyInitialises)
{
    fillSolverRecords(gait.geometry(), gait.frames()[0], run.inputs, run.outputs);
    ASSERT_TRUE(solver.solveFrameForcedContact(run.inputs, run.outputs));
    EXPECT_FALSE(solver.needInit);
    for (const boneOutput &o : run.outputs)
        expectNear(o.position, {0.0f, 0.0f, 0.0f}, 0.0f);
    const SolverQuat &o = solver.offsetQuat(SegLeftLowerLeg); // the state rotation is the offset
    expectSameRotation(run.outputs[SegLeftLowerLeg].rotationB, o * o, 1e-6f);
}

TEST_F(Lifecycle, RescaleAdoptsNewLengths)
{
    run.solve(0);
    // The height is copied out because solve returns a reference to records that the next frame
    // overwrites.
    const float before = run.solve(1)[SegPelvis].position.z;
    TakeGeometry longer = gait.geometry();
    for (std::size_t k : {SegLeftUpperLeg, SegRightUpperLeg})
        longer.lengths[k] = 0.5f;
    solver.rescaleRequested = true;
    fillSolverRecords(longer, gait.frames()[2], run.inputs, run.outputs);
    ASSERT_TRUE(solver.solveFrame(run.inputs, run.outputs));
    EXPECT_FALSE(solver.rescaleRequested);
    EXPECT_NEAR(run.outputs[SegPelvis].position.z - before, 0.05f, 1e-5f);
}

TEST_F(Lifecycle, BackToOriginCentresThePelvis)
{
    run.solve(0);
    // Makes sure the pelvis is off centre first; otherwise the checks below would pass without any
    // centring.
    EXPECT_GT(std::fabs(run.solve(1)[SegPelvis].position.y), 0.001f);
    solver.backToOriginRequested = true;
    // The pelvis has to stay centred on the later frames too, not just on the one that handles the
    // request.
    for (std::size_t k = 2; k < 6; ++k) {
        const std::vector<boneOutput> &out = run.solve(k);
        EXPECT_NEAR(out[SegPelvis].position.x, 0.0f, 1e-6f);
        EXPECT_NEAR(out[SegPelvis].position.y, 0.0f, 1e-6f);
    }
    EXPECT_FALSE(solver.backToOriginRequested);
}
