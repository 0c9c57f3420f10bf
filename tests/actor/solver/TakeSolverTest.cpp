/*
 * Checks solveTake, which solves a whole take or re-solves it from a given frame, against a
 * PositionSolver fed frame by frame. The store holds one state more than the take has frames:
 * states[k] belongs before frame k and states[k + 1] after it, beside one contact record per
 * frame. Load needs the start state and fills in the rest; Resolve starts from stored states and
 * contacts, so a load comes first. Results are flattened to floats and compared bit for bit.
 */
#include "SolverTestSupport.h"

#include <limits>

namespace {
// Puts seven floats per segment, position then rotation, in one fixed order, so lists from both
// overloads can be compared.
std::vector<float> frameFloats(const SolvedFrame &f)
{
    std::vector<float> v;
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k)
        v.insert(v.end(), {f.positions[k].x, f.positions[k].y, f.positions[k].z, f.rotations[k].w, f.rotations[k].x,
                           f.rotations[k].y, f.rotations[k].z});
    return v;
}

// Brings live solver output into the form of a solved frame. Of the output's rotations it takes
// rotationC, the one that solveTake's frames are expected to match.
std::vector<float> frameFloats(const std::vector<boneOutput> &outputs)
{
    SolvedFrame f;
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        f.positions[k] = outputs[k].position;
        f.rotations[k] = outputs[k].rotationC;
    }
    return frameFloats(f);
}

class TakeSolve : public testing::Test
{
protected:
    void SetUp() override
    {
        SyntheticGait::Parameters p;
        p.cycles = 3;
        gait.walk(p);
        SolverState start;
        // The state of a fresh solver serves as the start state; a load into a store without one
        // is refused.
        PositionSolver{}.saveState(start);
        store.states.push_back(start);
    }

    TakeSolveResult load() { return solveTake(TakeSolveMode::Load, gait.geometry(), gait.frames(), 0, store); }

    SyntheticGait gait;
    TakeSolverStore store;
};
} // namespace

TEST_F(TakeSolve, LoadMatchesTheLiveSolve)
{
    const SolverState initial = store.states.front().state();
    const TakeSolveResult result = load();
    ASSERT_TRUE(result.ok) << result.error;
    const std::size_t n = gait.frames().size();
    ASSERT_EQ(result.frames.size(), n);
    ASSERT_EQ(store.states.size(), n + 1);
    ASSERT_EQ(store.contacts.size(), n);
    EXPECT_TRUE(store.states.front().sameAs(initial));

    PositionSolver live;
    TakeRunner run(gait, live);
    for (std::size_t k = 0; k < n; ++k) {
        ASSERT_TRUE(sameBits(frameFloats(result.frames[k]), frameFloats(run.solve(k)))) << "frame " << k;
        ASSERT_EQ(store.contacts[k], live.contactBytes()) << "frame " << k;
        SolverState after;
        live.saveState(after);
        ASSERT_TRUE(store.states[k + 1].sameAs(after)) << "frame " << k;
    }
}

TEST_F(TakeSolve, ResolveReplacesStatesInPlace)
{
    const TakeSolveResult loadedFrames = load();
    ASSERT_TRUE(loadedFrames.ok);
    // A copy to compare with, since solveTake changes the store in place.
    const TakeSolverStore loaded = store;
    constexpr std::size_t kBegin = 150, kEnd = 200;

    // Unchanged contact records re-solve to the loaded frames and states.
    TakeSolveResult same = solveTake(TakeSolveMode::Resolve, gait.geometry(), gait.frames(), kBegin, store);
    ASSERT_TRUE(same.ok) << same.error;
    ASSERT_EQ(same.frames.size(), gait.frames().size() - kBegin);
    // The returned frames count from kBegin, so entry 0 is frame 150, while the store keeps its
    // full length.
    for (std::size_t i = 0; i < same.frames.size(); ++i)
        ASSERT_TRUE(sameBits(frameFloats(same.frames[i]), frameFloats(loadedFrames.frames[kBegin + i]))) << i;
    ASSERT_EQ(store.states.size(), loaded.states.size());
    for (std::size_t k = 0; k < store.states.size(); ++k)
        ASSERT_TRUE(store.states[k].sameAs(loaded.states[k])) << "state " << k;

    // Amended: the left foot forced down over a stretch.
    for (std::size_t k = kBegin; k <= kEnd; ++k)
        store.contacts[k] = {1, 0, 1};
    const TakeSolveResult amended = solveTake(TakeSolveMode::Resolve, gait.geometry(), gait.frames(), kBegin, store);
    ASSERT_TRUE(amended.ok);
    ASSERT_EQ(store.states.size(), loaded.states.size());
    for (std::size_t k = 0; k < store.states.size(); ++k) {
        ASSERT_EQ(store.states[k].valueCount, 512u) << "state " << k;
        ASSERT_EQ(store.states[k].flagCount, 22u) << "state " << k;
    }
    // State 150 is the one before frame 150, so it must stay as loaded too. State 151 is the first
    // that the forced contact can change.
    for (std::size_t k = 0; k <= kBegin; ++k)
        ASSERT_TRUE(store.states[k].sameAs(loaded.states[k])) << "state " << k;
    EXPECT_FALSE(sameBits(store.states[kEnd].state().values, loaded.states[kEnd].state().values));
    for (std::size_t k = kBegin; k <= kEnd; ++k)
        ASSERT_EQ(store.contacts[k], (ifDerivation{1, 0, 1})) << "frame " << k;
    // Frame 201 was not amended, so its record must come back without the forced byte.
    EXPECT_EQ(store.contacts[kEnd + 1][2], 0);
}

TEST_F(TakeSolve, RefusedRequestsChangeNothing)
{
    ASSERT_TRUE(load().ok);
    const std::size_t n = gait.frames().size();
    struct Case
    {
        const char *name;
        TakeSolveMode mode;
        std::size_t first;
        std::size_t keepStates;
        std::size_t keepContacts;
    };
    // For n frames a complete store has n + 1 states and n contacts. Resolving from frame 10 needs
    // states[10], which ten kept states, 0 to 9, do not contain. A single contact record missing
    // at the far end is enough for a refusal.
    for (const Case &c : {Case{"beyond the take", TakeSolveMode::Load, n + 1, n + 1, n},
                          Case{"no start state", TakeSolveMode::Load, 0, 0, n},
                          Case{"start state missing", TakeSolveMode::Resolve, 10, 10, n},
                          Case{"contacts missing", TakeSolveMode::Resolve, 10, n + 1, n - 1}}) {
        // Works on a cut-down copy, so one case cannot affect the next.
        TakeSolverStore s = store;
        s.states.resize(c.keepStates);
        s.contacts.resize(c.keepContacts);
        const TakeSolverStore before = s;
        const TakeSolveResult r = solveTake(c.mode, gait.geometry(), gait.frames(), c.first, s);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_EQ(s.states.size(), before.states.size()) << c.name;
        EXPECT_EQ(s.contacts, before.contacts) << c.name;
    }
}

// A recorded frame with a broken value is refused by the solver: loading and re-solving show
// the pose before it again and carry the state over unchanged.
TEST_F(TakeSolve, BrokenFrameRepeatsThePoseBeforeIt)
{
    constexpr std::size_t kBroken = 120;
    std::vector<TakeFrame> frames = gait.frames();
    frames[kBroken].rotations[SegRightLowerLeg].y = std::numeric_limits<float>::quiet_NaN();
    // Load goes first because Resolve reads the states and contacts that it leaves in the store.
    for (TakeSolveMode mode : {TakeSolveMode::Load, TakeSolveMode::Resolve}) {
        const TakeSolveResult r = solveTake(mode, gait.geometry(), frames, 0, store);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(sameBits(frameFloats(r.frames[kBroken]), frameFloats(r.frames[kBroken - 1])));
        // States 120 and 121 lie before and after the broken frame 120. Being equal, they let
        // frame 121 continue as if the broken one had not been there.
        EXPECT_TRUE(store.states[kBroken + 1].sameAs(store.states[kBroken]));
        for (std::size_t k = 0; k < store.states.size(); ++k)
            for (float v : store.states[k].state().values)
                ASSERT_TRUE(std::isfinite(v));
        for (const SolvedFrame &f : r.frames)
            for (float v : frameFloats(f))
                ASSERT_TRUE(std::isfinite(v));
    }
}
