/*
 * Feeds a solver one frame with a NaN or infinite input and proves that the refusal changes
 * nothing. The solver is advanced through a take, and at every ninth frame it is copied: one copy
 * skips that frame, the others each receive it with one value spoilt. All copies then solve the
 * same following frames, and their outputs and saved states must match bit for bit. This relies on
 * a copied PositionSolver sharing no changing state with its source.
 */
#include "SolverTestSupport.h"

#include <limits>

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::size_t kWindow = 40; // frames compared after the broken one

// Spoils one value of a frame's input records.
using Spoil = void (*)(std::vector<boneInput> &inputs, std::size_t segment);

// One way to break a frame, with the segments at which it is tried.
struct Spoiler
{
    const char *name;
    Spoil spoil;
    std::vector<std::size_t> segments;
};

std::vector<std::size_t> allSegments()
{
    std::vector<std::size_t> all(kSolverSegmentCount);
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = k;
    return all;
}

const Spoiler spoilers[] = {
    {"NaN rotation",
     [](std::vector<boneInput> &in, std::size_t k) {
         // The segment number picks the component, so w, x, y and z are all covered across the
         // segments without trying four per segment: segment 6 spoils y, as 6 % 4 is 2.
         float *q[] = {&in[k].rotation.w, &in[k].rotation.x, &in[k].rotation.y, &in[k].rotation.z};
         *q[k % 4] = kNaN;
     },
     allSegments()},
    {"infinite rotation", [](std::vector<boneInput> &in, std::size_t k) { in[k].rotation.x = -kInf; }, allSegments()},
    {"NaN foot vector",
     [](std::vector<boneInput> &in, std::size_t k) { in[k].footVector.z = kNaN; },
     {SegRightToe, SegLeftToe}},
    {"NaN length", [](std::vector<boneInput> &in, std::size_t k) { in[k].length = kNaN; }, {SegLeftFoot}},
};

bool allFinite(const std::vector<float> &values)
{
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

std::vector<float> savedValues(const PositionSolver &solver)
{
    SolverState state;
    solver.saveState(state);
    return state.values;
}

class NonFiniteFrame : public testing::TestWithParam<const char *>
{
protected:
    // Any parameter other than "stand" gives the walk.
    NonFiniteFrame()
    {
        if (std::string(GetParam()) == "stand") {
            gait.stand(80);
        } else {
            SyntheticGait::Parameters p;
            p.cycles = 1;
            p.standFrames = 10;
            gait.walk(p);
        }
    }

    // Solves frames [from, to) of the take with `solver`; returns each frame's outputs and the
    // state after it.
    std::vector<std::vector<float>> solve(PositionSolver &solver, std::size_t from, std::size_t to)
    {
        // The runner works on the caller's solver, so the state saved after each frame is the one
        // that frame left. Each frame adds two entries to the trace, outputs at even indices and
        // state at odd ones.
        TakeRunner run(gait, solver);
        std::vector<std::vector<float>> trace;
        for (std::size_t k = from; k < to; ++k) {
            trace.push_back(outputFloats(run.solve(k)));
            trace.push_back(savedValues(solver));
        }
        return trace;
    }

    SyntheticGait gait;
};
} // namespace

// A frame whose inputs are not finite is refused whole, at any segment and any point of the
// take: the solver and the caller's outputs stay as they were, and the frames after it solve
// exactly as if it had never come.
TEST_P(NonFiniteFrame, IsRefusedAndLeavesNoTrace)
{
    const std::size_t n = gait.frames().size();
    PositionSolver solver;
    TakeRunner run(gait, solver);
    // The broken frames are 3, 12, 21 and so on; the bound keeps the last compared frame, broken +
    // kWindow, inside the take.
    for (std::size_t broken = 3; broken + kWindow < n; broken += 9) {
        // Catches the shared solver up to just before the broken frame: frames 0 to 2 for 3, then
        // 3 to 11 for 12. Each is solved once and in order, including those spoilt in earlier
        // rounds, which only copies saw.
        for (std::size_t k = broken > 3 ? broken - 9 : 0; k < broken; ++k)
            run.solve(k);
        PositionSolver skipped = solver;
        const std::vector<std::vector<float>> expected = solve(skipped, broken + 1, broken + 1 + kWindow);
        // The last entry is the state after the final frame; a reference that had itself gone bad
        // would make the comparison worthless.
        ASSERT_TRUE(allFinite(expected.back()));

        for (const Spoiler &spoiler : spoilers) {
            for (std::size_t segment : spoiler.segments) {
                SCOPED_TRACE(testing::Message() << spoiler.name << " at segment " << segment << " of frame " << broken);
                // A fresh copy for each case, so one that did leave a trace could not affect the
                // next.
                PositionSolver spoilt = solver;
                TakeRunner spoiltRun(gait, spoilt);
                // Fills the records without solving, which leaves room to spoil an input before
                // the solver sees it.
                fillSolverRecords(gait.geometry(), gait.frames()[broken], spoiltRun.inputs, spoiltRun.outputs);
                spoiler.spoil(spoiltRun.inputs, segment);
                const std::vector<float> outputsBefore = outputFloats(spoiltRun.outputs);
                const std::vector<float> stateBefore = savedValues(spoilt);
                const ifDerivation bytesBefore = spoilt.contactBytes();

                EXPECT_FALSE(spoilt.solveFrame(spoiltRun.inputs, spoiltRun.outputs));
                // Values chosen by the caller, so that a refused resolveFrame can be seen to leave
                // them alone.
                ifDerivation bytes{1, 0, 1};
                EXPECT_FALSE(spoilt.resolveFrame(bytes, spoiltRun.inputs, spoiltRun.outputs));
                EXPECT_EQ(bytes, (ifDerivation{1, 0, 1}));
                EXPECT_TRUE(sameBits(outputFloats(spoiltRun.outputs), outputsBefore));
                EXPECT_TRUE(sameBits(savedValues(spoilt), stateBefore));
                EXPECT_EQ(spoilt.contactBytes(), bytesBefore);

                // Starts from clean records of the next frame, so a difference can only come from
                // what the refused calls left in the solver.
                const std::vector<std::vector<float>> after = solve(spoilt, broken + 1, broken + 1 + kWindow);
                for (std::size_t i = 0; i < after.size(); ++i) {
                    // Two trace entries belong to a frame, hence i / 2: entries 4 and 5 are the
                    // outputs and state of frame broken + 3.
                    ASSERT_TRUE(allFinite(after[i])) << "frame " << broken + 1 + i / 2;
                    ASSERT_TRUE(sameBits(after[i], expected[i])) << "frame " << broken + 1 + i / 2;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Takes, NonFiniteFrame, testing::Values("stand", "walk"));
