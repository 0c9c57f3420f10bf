/*
 * Checks the table of offset rotations that a PositionSolver holds, one per segment: its values at
 * the default incline, the moments it is rewritten, and that no solver disturbs another's.
 * solveWalk runs a whole synthetic walk on a fresh solver and returns the output floats of each
 * frame. Those lists are the reference for interleaved and threaded runs, compared bit for bit, so
 * a table shared between solvers would show up as changed output.
 */
#include "SolverTestSupport.h"

#include <thread>

namespace {
struct OffsetCase
{
    std::size_t segment;
    // 0 puts the sine of the half angle in x; the other value used, 1, puts it in y.
    int axis;
    double degrees;
};

// The ten rewritten entries at the default incline of 6 degrees.
const OffsetCase kDefaultOffsets[] = {
    {SegLeftLowerLeg, 0, 6.0}, {SegRightLowerLeg, 0, 6.0},  {SegRightUpperLeg, 0, 5.0},   {SegLeftUpperLeg, 0, 5.0},
    {SegLeftForearm, 1, 90.0}, {SegRightForearm, 1, -90.0}, {SegRightUpperArm, 1, -90.0}, {SegLeftUpperArm, 1, 90.0},
    {SegLeftHand, 1, 90.0},    {SegRightHand, 1, -90.0}};

std::vector<std::vector<float>> solveWalk(float incline, std::size_t frames)
{
    SyntheticGait gait;
    gait.walk({});
    PositionSolver solver;
    // Must be set before the first solve: that solve writes the offset table, and later normal
    // solves leave it alone.
    solver.inclineAngle = incline;
    TakeRunner run(gait, solver);
    std::vector<std::vector<float>> out;
    for (std::size_t k = 0; k < frames; ++k)
        out.push_back(outputFloats(run.solve(k)));
    return out;
}
} // namespace

TEST(OffsetTable, DefaultInclineEntries)
{
    PositionSolver solver;
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        expectSameRotation(solver.offsetQuat(k), SolverQuat{}, 0.0f); // identity before any rewrite
    solver.updateOffsetQuats();
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        // Stays the identity for a segment that kDefaultOffsets does not list.
        SolverQuat expected;
        for (const OffsetCase &c : kDefaultOffsets) {
            if (c.segment == k) {
                // Half the angle in radians, as a quaternion needs: 90 degrees gives pi / 4, so w
                // and the axis part are both about 0.7071.
                const double h = c.degrees * M_PI / 360.0;
                expected = {float(std::cos(h)), 0.0f, 0.0f, 0.0f};
                (c.axis == 0 ? expected.x : expected.y) = float(std::sin(h));
            }
        }
        const SolverQuat &q = solver.offsetQuat(k);
        EXPECT_NEAR(q.w, expected.w, 1e-6f) << "segment " << k;
        EXPECT_NEAR(q.x, expected.x, 1e-6f) << "segment " << k;
        EXPECT_NEAR(q.y, expected.y, 1e-6f) << "segment " << k;
        EXPECT_EQ(q.z, 0.0f) << "segment " << k;
    }
}

TEST(OffsetTable, BelongsToEachSolver)
{
    const std::vector<std::vector<float>> reference = solveWalk(6.0f, 160);

    SyntheticGait gait;
    gait.walk({});
    PositionSolver live, other;
    other.inclineAngle = 12.0f;
    TakeRunner liveRun(gait, live), otherRun(gait, other);
    for (std::size_t k = 0; k < reference.size(); ++k) {
        if (k == 60) { // another actor calibrated, and a take re-solved, while this one walks
            // Besides initialising the other solver at 12 degrees, this fills otherRun's records,
            // which resolveFrame takes next.
            otherRun.solve(0);
            ifDerivation bytes{1, 0, 1};
            ASSERT_TRUE(other.resolveFrame(bytes, otherRun.inputs, otherRun.outputs));
        }
        ASSERT_TRUE(sameBits(outputFloats(liveRun.solve(k)), reference[k])) << "frame " << k;
    }
    expectSameRotation(other.offsetQuat(SegLeftLowerLeg), degreesAbout(0, 12.0));
    expectSameRotation(live.offsetQuat(SegLeftLowerLeg), degreesAbout(0, 6.0));
}

TEST(OffsetTable, SolversOnTwoThreadsGiveTheirSingleThreadResults)
{
    // The references are solved before the threads start, so they come from runs with no other
    // solver at work. Each thread then builds its own gait and solver and writes only its own
    // result list, which is read after the joins.
    const std::vector<std::vector<float>> six = solveWalk(6.0f, 400);
    const std::vector<std::vector<float>> ten = solveWalk(10.0f, 400);
    std::vector<std::vector<float>> sixOnThread, tenOnThread;
    std::thread a([&] { sixOnThread = solveWalk(6.0f, 400); });
    std::thread b([&] { tenOnThread = solveWalk(10.0f, 400); });
    a.join();
    b.join();
    for (std::size_t k = 0; k < six.size(); ++k) {
        ASSERT_TRUE(sameBits(sixOnThread[k], six[k])) << "frame " << k;
        ASSERT_TRUE(sameBits(tenOnThread[k], ten[k])) << "frame " << k;
    }
}

TEST(OffsetTable, RewrittenByInitialisationAndResolveOnly)
{
    SyntheticGait gait;
    gait.stand(3);
    PositionSolver solver;
    TakeRunner run(gait, solver);
    run.solve(0);
    solver.inclineAngle = 9.0f;
    // A normal solve does not pick up the new incline, so the table still holds 6 degrees.
    run.solve(1);
    expectSameRotation(solver.offsetQuat(SegRightLowerLeg), degreesAbout(0, 6.0));
    ifDerivation bytes{0, 0, 0};
    fillSolverRecords(gait.geometry(), gait.frames()[2], run.inputs, run.outputs);
    ASSERT_TRUE(solver.resolveFrame(bytes, run.inputs, run.outputs));
    expectSameRotation(solver.offsetQuat(SegRightLowerLeg), degreesAbout(0, 9.0));
    // The upper legs get one degree less than the incline: 9 gives 8 here, as the default 6 gives
    // 5.
    expectSameRotation(solver.offsetQuat(SegRightUpperLeg), degreesAbout(0, 8.0));
}
