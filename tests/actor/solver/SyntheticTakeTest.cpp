/*
 * Drives the position solver with generated standing and walking takes and checks the results
 * against the known gait: planted feet stay still, stride and travel match, and repeated solves
 * agree bit for bit. A SyntheticGait supplies the frames and their ground truth, and a TakeRunner
 * feeds them one by one to a PositionSolver. The solver carries state from frame to frame, so
 * frames are solved in order, from frame 0 or from a restored state. The SyntheticWalk fixture
 * solves the whole walk before each of its tests and leaves the outputs for the checks.
 */
#include "SolverTestSupport.h"

#include <algorithm>
#include <limits>

namespace {
// Leaves z out, so a foot that is lifted or lowered in place counts as not having moved.
float horizontalDistance(const SolverVec3 &a, const SolverVec3 &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

TEST(SyntheticTake, StandingStillDoesNotDrift)
{
    SyntheticGait gait;
    gait.stand(10000);
    PositionSolver solver;
    TakeRunner run(gait, solver);
    run.solve(0);
    // Drift is measured against this one fixed pose and not against the frame before, so tiny
    // steps that add up over 10000 frames still show.
    const SolverVec3 start = run.solve(1)[SegPelvis].position;
    for (std::size_t k = 2; k < gait.frames().size(); ++k) {
        const std::vector<boneOutput> &out = run.solve(k);
        const bool left = solver.contactBytes()[0] != 0;
        ASSERT_TRUE(left || solver.contactBytes()[1] != 0) << "frame " << k;
        // The left foot is taken as support when both contact bytes are set. The lower of heel and
        // toe has to lie at height 0, so either end may carry the weight.
        const float supportZ = std::min(left ? solver.leftHeel().z : solver.rightHeel().z,
                                        out[left ? SegLeftToe : SegRightToe].position.z);
        ASSERT_NEAR(supportZ, 0.0f, 1e-6f) << "frame " << k;
        ASSERT_LT(length(out[SegPelvis].position - start), 1e-5f) << "frame " << k;
    }
}

// The synthetic walk: 20 regular cycles between a starting and a stopping step.
class SyntheticWalk : public testing::Test
{
protected:
    void SetUp() override
    {
        gait.walk(parameters);
        TakeRunner run(gait, solver);
        for (std::size_t k = 0; k < gait.frames().size(); ++k)
            outputs.push_back(run.solve(k));
    }

    // Start frame of every stance of one foot, with the frames it lasts.
    std::vector<std::pair<std::size_t, std::size_t>> stances(bool left) const
    {
        std::vector<std::pair<std::size_t, std::size_t>> result;
        const auto &truth = gait.truth();
        for (std::size_t k = 1; k < truth.size(); ++k) {
            const bool planted = left ? truth[k].leftPlanted : truth[k].rightPlanted;
            const bool before = left ? truth[k - 1].leftPlanted : truth[k - 1].rightPlanted;
            // A stance opens where the flag goes from false to true. A foot already planted at
            // frame 0 has no such edge, and the empty check below skips its frames: flags 1 1 0 1
            // 1 1 0 give the single pair (3, 3).
            if (planted && !before)
                result.emplace_back(k, 0);
            if (planted && !result.empty())
                ++result.back().second;
        }
        return result;
    }

    SyntheticGait::Parameters parameters;
    SyntheticGait gait;
    PositionSolver solver;
    std::vector<std::vector<boneOutput>> outputs;
};

TEST_F(SyntheticWalk, PlantedFeetStayPut)
{
    for (bool left : {true, false}) {
        const std::size_t toe = left ? SegLeftToe : SegRightToe;
        const auto list = stances(left);
        ASSERT_GE(list.size(), std::size_t(parameters.cycles));
        for (const auto &[first, count] : list) {
            // The landing frame places the foot; from the next frame on it carries the body.
            const SolverVec3 planted = outputs[first][toe].position;
            for (std::size_t k = first; k < first + count; ++k) {
                ASSERT_LT(length(outputs[k][toe].position - planted), 1e-5f) << "frame " << k;
                ASSERT_NEAR(outputs[k][toe].position.z, 0.0f, 1e-5f) << "frame " << k;
            }
        }
    }
}

TEST_F(SyntheticWalk, StrideMatchesTheGaitInEveryCycle)
{
    const double stride = SyntheticGait::strideLength(parameters);
    for (bool left : {true, false}) {
        const std::size_t toe = left ? SegLeftToe : SegRightToe;
        const auto list = stances(left);
        // From the first landing on the gait repeats; the last landing is the stopping half stride.
        std::vector<float> strides;
        // With n stances this gives n - 2 strides, as the one ending at the last landing is left
        // out. For 20 cycles at least 19 strides are required, hence 21 stances.
        for (std::size_t i = 0; i + 2 < list.size(); ++i) {
            strides.push_back(
                horizontalDistance(outputs[list[i + 1].first][toe].position, outputs[list[i].first][toe].position));
            EXPECT_NEAR(strides.back(), stride, 1e-4) << (left ? "left" : "right") << " cycle " << i;
        }
        ASSERT_GE(strides.size(), std::size_t(parameters.cycles - 1));
        // Strides are compared with one another more tightly than with the ideal length, so error
        // that grows along the walk shows here first.
        const auto [shortest, longest] = std::minmax_element(strides.begin(), strides.end());
        EXPECT_LT(*longest - *shortest, 1e-5f);
    }
}

TEST_F(SyntheticWalk, KeepsItsLineAndStopsWithTheWalk)
{
    const std::size_t last = outputs.size() - 1;
    // First of the closing standFrames frames: if last were 299 and standFrames 50, this would be
    // 250.
    const std::size_t stopped = last - std::size_t(parameters.standFrames) + 1;
    EXPECT_LT(std::fabs(outputs[last][SegPelvis].position.x - outputs[1][SegPelvis].position.x), 1e-3f);
    // The pelvis covered the walk: 20 cycles and the two half steps.
    const double travelled = outputs[1][SegPelvis].position.y - outputs[last][SegPelvis].position.y;
    EXPECT_NEAR(travelled, SyntheticGait::strideLength(parameters) * (parameters.cycles + 0.5), 1e-3);
    for (std::size_t k = stopped; k <= last; ++k)
        ASSERT_TRUE(sameBits(outputFloats({outputs[k][SegPelvis]}), outputFloats({outputs[stopped][SegPelvis]})))
            << "frame " << k;
}

TEST_F(SyntheticWalk, SolvesBitIdenticallyAgain)
{
    PositionSolver again;
    TakeRunner run(gait, again);
    for (std::size_t k = 0; k < outputs.size(); k += 1)
        ASSERT_TRUE(sameBits(outputFloats(run.solve(k)), outputFloats(outputs[k]))) << "frame " << k;
}

TEST(SyntheticTake, RestoredSolverContinuesBitForBit)
{
    SyntheticGait gait;
    gait.walk({});
    PositionSolver original;
    // Calibrates before the first frame. The restored solver below does not get this call, so it
    // depends on the saved state for the calibration.
    original.standardize(
        true,
        {SolverQuat{}, degreesAbout(1, 80.0), degreesAbout(1, 85.0), degreesAbout(1, -80.0), degreesAbout(1, -85.0)},
        {SolverQuat{}, degreesAbout(0, -60.0), degreesAbout(0, -60.0), degreesAbout(0, -60.0), degreesAbout(0, -60.0)});
    TakeRunner run(gait, original);
    for (std::size_t k = 0; k < 100; ++k)
        run.solve(k);
    SolverState state;
    original.saveState(state);

    PositionSolver restored;
    restored.restoreState(state);
    // Saving again straight after the restore shows that no value or flag is lost on the way,
    // before further frames are solved.
    SolverState again;
    restored.saveState(again);
    ASSERT_TRUE(sameBits(again.values, state.values));
    ASSERT_EQ(again.flags, state.flags);

    TakeRunner replay(gait, restored);
    for (std::size_t k = 100; k < 200; ++k) {
        const std::vector<float> expected = outputFloats(run.solve(k));
        ASSERT_TRUE(sameBits(outputFloats(replay.solve(k)), expected)) << "frame " << k;
        ASSERT_EQ(restored.contactBytes(), original.contactBytes()) << "frame " << k;
    }
}

struct ForcedCase
{
    // Contact bytes handed in and expected back, in the order left, right, forced.
    ifDerivation in;
    ifDerivation out;
    bool leftPinned, rightPinned;
};

class ForcedContact : public testing::TestWithParam<ForcedCase>
{
};

// One frame re-solved with the three bytes, against a normal solve of the same frame.
TEST_P(ForcedContact, ResolveReportsAndPins)
{
    const ForcedCase &c = GetParam();
    SyntheticGait gait;
    gait.walk({});
    // Both solvers take frames 0 to 109 and so hold equal state when one re-solves frame 110 with
    // bytes and the other solves it normally.
    PositionSolver solver, reference;
    TakeRunner run(gait, solver), referenceRun(gait, reference);
    constexpr std::size_t kFrame = 110;
    for (std::size_t k = 0; k < kFrame; ++k) {
        run.solve(k);
        referenceRun.solve(k);
    }
    // A copy of the pose of frame 109, because the re-solve writes into run.outputs. Foot movement
    // is measured against it.
    const std::vector<boneOutput> before = run.outputs;
    const std::vector<float> normal = outputFloats(referenceRun.solve(kFrame));

    ifDerivation bytes = c.in;
    fillSolverRecords(gait.geometry(), gait.frames()[kFrame], run.inputs, run.outputs);
    ASSERT_TRUE(solver.resolveFrame(bytes, run.inputs, run.outputs));
    EXPECT_EQ(bytes, c.out);
    EXPECT_EQ(solver.forcedMode, c.in[2]);
    // With the forced byte 0 the solver finds the contact itself: {0, 0, 0} comes back as {0, 1,
    // 0}, and the pose must equal the normal solve.
    if (c.in[2] == 0) {
        EXPECT_TRUE(sameBits(outputFloats(run.outputs), normal));
    }
    for (auto [pinned, toe] : {std::pair{c.leftPinned, SegLeftToe}, std::pair{c.rightPinned, SegRightToe}}) {
        const float moved = horizontalDistance(run.outputs[toe].position, before[toe].position);
        if (pinned) {
            EXPECT_LT(moved, 1e-5f);
        } else {
            // The free foot has to move at least a hundred times the tolerance of a pinned one,
            // which keeps the two outcomes clearly apart.
            EXPECT_GT(moved, 1e-3f);
        }
    }
}

// At frame 110 the left foot swings and the right one carries the body.
INSTANTIATE_TEST_SUITE_P(Bytes, ForcedContact,
                         testing::Values(ForcedCase{{0, 0, 0}, {0, 1, 0}, false, true},
                                         ForcedCase{{1, 0, 1}, {1, 0, 1}, true, false},
                                         ForcedCase{{0, 1, 1}, {0, 1, 1}, false, true}));

TEST(SyntheticTake, ReinitialisationClearsBrokenHeel)
{
    SyntheticGait gait;
    gait.stand(20);
    PositionSolver solver;
    TakeRunner run(gait, solver);
    run.solve(0);
    run.solve(1);
    // Glitching foot sensors for one frame (finite, but far from unit rotations, so the heels
    // overflow), then a fresh calibration.
    TakeFrame broken = gait.frames()[2];
    // Products of two such components reach 1e60, beyond the float maximum of about 3.4e38, and
    // become infinite although the input is finite.
    broken.rotations[SegLeftFoot] = {1e30f, 1e30f, 0.0f, 0.0f};
    broken.rotations[SegRightFoot] = broken.rotations[SegLeftFoot];
    fillSolverRecords(gait.geometry(), broken, run.inputs, run.outputs);
    ASSERT_TRUE(solver.solveFrame(run.inputs, run.outputs));
    SolverState spoilt;
    solver.saveState(spoilt);
    // Confirms that the damage reached the stored state; otherwise the recovery below would prove
    // nothing.
    ASSERT_FALSE(std::all_of(spoilt.values.begin(), spoilt.values.end(), [](float v) { return std::isfinite(v); }));
    // Requests initialisation on the next solve, which must replace the non-finite values instead
    // of carrying them on.
    solver.needInit = true;
    for (std::size_t k = 3; k < 20; ++k) {
        for (float v : outputFloats(run.solve(k)))
            ASSERT_TRUE(std::isfinite(v)) << "frame " << k;
    }
}

TEST(SyntheticTake, RefusesShortLists)
{
    PositionSolver solver;
    std::vector<boneInput> inputs = makeSolverInputs();
    // First the outputs are too few, then the inputs are one short beside a full output list, so
    // each list is refused on its own account. The refused call must not count as the initialising
    // frame either.
    std::vector<boneOutput> outputs(22);
    EXPECT_FALSE(solver.solveFrame(inputs, outputs));
    EXPECT_TRUE(solver.needInit);
    inputs.pop_back();
    outputs = makeSolverOutputs();
    EXPECT_FALSE(solver.solveFrameForcedContact(inputs, outputs));
}
