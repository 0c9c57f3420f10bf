/*
 * Pins down the layout of a saved solver state, a list of floats and a list of flags, and what
 * restoring makes of it. Most tests take a state with stateOf, edit or shorten it, restore it into
 * another solver and save again, so the two lists can be compared. The fixed positions hold only
 * for the layout they are used with, because calibrated limbs insert floats ahead of the history
 * index.
 */
#include "SolverTestSupport.h"

#include <limits>

namespace {
constexpr std::size_t kBaseFloats = 512;
constexpr std::size_t kFlags = 22;
// Four calibrated limbs put 28 floats at this position, so the constant suits only states saved by
// an uncalibrated solver.
constexpr std::size_t kHistoryIndexAt = 509; // without arm calibration
// Start of five consecutive flags, 16 to 20, one for each history entry.
constexpr std::size_t kHistoryFlagsAt = 16;

// T pose: arms out sideways; S pose: arms forward. Upper back upright in both.
ArmPose tPose()
{
    return {SolverQuat{}, degreesAbout(1, 90.0), degreesAbout(1, 90.0), degreesAbout(1, -90.0), degreesAbout(1, -90.0)};
}
ArmPose sPose()
{
    const SolverQuat forward = degreesAbout(0, -90.0);
    return {SolverQuat{}, forward, forward, forward, forward};
}

SolverState stateOf(const PositionSolver &solver)
{
    SolverState s;
    solver.saveState(s);
    return s;
}

// A solver part-way through a walk, so that every saved field holds something.
SolverState walkedState(std::size_t frames)
{
    SyntheticGait gait;
    gait.walk({});
    PositionSolver solver;
    TakeRunner run(gait, solver);
    for (std::size_t k = 0; k < frames; ++k)
        run.solve(k);
    return stateOf(solver);
}
} // namespace

TEST(SavedState, NewSolverSavesDefaultLayout)
{
    const SolverState s = stateOf(PositionSolver{});
    ASSERT_EQ(s.values.size(), kBaseFloats);
    ASSERT_EQ(s.flags.size(), kFlags);
    // Flags 4 to 7, one for each calibrated limb, are missing here, while all five history flags
    // are set.
    const std::vector<std::size_t> trueFlags = {0, 2, 3, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20};
    for (std::size_t i = 0; i < kFlags; ++i)
        EXPECT_EQ(s.flags[i], std::find(trueFlags.begin(), trueFlags.end(), i) != trueFlags.end()) << "flag " << i;
}

TEST(SavedState, CalibratedArmsAddSevenFloatsEach)
{
    PositionSolver solver;
    solver.standardize(true, tPose(), sPose());
    const SolverState s = stateOf(solver);
    ASSERT_EQ(s.values.size(), kBaseFloats + 4 * 7);
    ASSERT_EQ(s.flags.size(), kFlags);
    for (std::size_t limb = 0; limb < 4; ++limb) {
        ASSERT_TRUE(solver.limbCalibrated(limb));
        EXPECT_TRUE(s.flags[4 + limb]);
        const LimbCalibration &c = solver.limbCalibration(limb);
        const std::vector<float> expected = {c.swingBase,        c.twistBase,      c.swingSlope, c.twistSlope,
                                             c.referenceAzimuth, c.referencePolar, c.stretch};
        // Seven floats for each limb, starting at 509: limb 2 takes 523 to 529.
        const std::vector<float> saved(s.values.begin() + 509 + 7 * limb, s.values.begin() + 516 + 7 * limb);
        EXPECT_EQ(saved, expected) << "limb " << limb;
    }

    // This solver was never calibrated, so equal lists show that restoring brings the limb
    // calibration along with the rest.
    PositionSolver restored;
    restored.restoreState(s);
    EXPECT_TRUE(sameBits(stateOf(restored).values, s.values));
    EXPECT_EQ(stateOf(restored).flags, s.flags);
}

TEST(SavedState, ShortListRestoresOnlyWhatItHolds)
{
    const SolverState walked = walkedState(130);
    SolverState shortList;
    // A segment takes 21 floats, so 100 = 4 * 21 + 16 ends the list inside the fifth segment.
    shortList.values.assign(walked.values.begin(), walked.values.begin() + 100);
    // The flag list is complete on purpose: flags that stay unchanged then come from the short
    // float list, not from a lack of flags.
    shortList.flags = walked.flags;

    PositionSolver solver;
    const SolverState before = stateOf(solver);
    solver.restoreState(shortList);
    const SolverState after = stateOf(solver);

    // Four segments and 16 floats of the fifth come from the list; the rest, flags included,
    // stays as it was, because floats are read before any flag.
    ASSERT_EQ(after.values.size(), before.values.size());
    EXPECT_TRUE(std::equal(after.values.begin(), after.values.begin() + 100, walked.values.begin()));
    EXPECT_TRUE(std::equal(after.values.begin() + 100, after.values.end(), before.values.begin() + 100));
    EXPECT_EQ(after.flags, before.flags);
}

struct HistoryIndexCase
{
    float saved;
    int restored;
};

class RestoredHistoryIndex : public testing::TestWithParam<HistoryIndexCase>
{
};

TEST_P(RestoredHistoryIndex, IsTruncatedOrRejected)
{
    SolverState s = stateOf(PositionSolver{});
    // The history has five entries, so only 0 to 4 are usable indexes. 4.9 is cut to 4 and -0.5 to
    // 0, while 5.0, -3.0, 1e9, NaN and infinity all fall back to 0.
    s.values[kHistoryIndexAt] = GetParam().saved;
    PositionSolver solver;
    solver.restoreState(s);
    EXPECT_EQ(solver.historyIndex(), GetParam().restored);
    // Saving again must give the cleaned whole number, not the float that was restored: 4.9 comes
    // back as 4.0.
    EXPECT_EQ(stateOf(solver).values[kHistoryIndexAt], float(GetParam().restored));
}

INSTANTIATE_TEST_SUITE_P(Values, RestoredHistoryIndex,
                         testing::Values(HistoryIndexCase{3.0f, 3}, HistoryIndexCase{4.9f, 4},
                                         HistoryIndexCase{-0.5f, 0}, HistoryIndexCase{5.0f, 0},
                                         HistoryIndexCase{-3.0f, 0}, HistoryIndexCase{1e9f, 0},
                                         HistoryIndexCase{std::numeric_limits<float>::quiet_NaN(), 0},
                                         HistoryIndexCase{std::numeric_limits<float>::infinity(), 0}));

TEST(SavedState, RestoreDerivesMovingFromHistory)
{
    struct Case
    {
        std::array<bool, 5> history;
        bool moving;
    };
    SyntheticGait gait;
    gait.stand(2);
    // Three true entries out of five mean moving, wherever they stand in the history; two do not.
    for (const Case &c : {Case{{true, false, true, false, true}, true}, Case{{true, true, false, false, false}, false},
                          Case{{false, false, false, false, false}, false}}) {
        SolverState s = stateOf(PositionSolver{});
        for (std::size_t i = 0; i < 5; ++i)
            s.flags[kHistoryFlagsAt + i] = c.history[i];

        PositionSolver fresh; // not moving
        PositionSolver used;  // moving: its first normal solve starts from an all-grown history
        TakeRunner run(gait, used);
        // The first solve only initialises, so it takes a second one to make this solver moving.
        run.solve(0);
        run.solve(1);
        ASSERT_TRUE(used.moving());
        // One solver starts still and the other moving, so a restore that kept the old moving
        // value would fail for one of them in each case.
        for (PositionSolver *solver : {&fresh, &used}) {
            solver->restoreState(s);
            EXPECT_EQ(solver->moving(), c.moving);
        }
    }
}
