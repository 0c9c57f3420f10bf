/*
 * Changes the foot-contact status over a range of frames in a loaded take and checks what the
 * re-solve does to the take. The fixture writes a synthetic walk to a temporary file and reads it
 * back, so the worker runs on a take that came through the file format. Amending frames 104 to 116
 * re-solves from 104 to the end of the take, starting from the solver state stored at index 104,
 * and earlier frames keep their values. The worker alters the shared take in place, so the tests
 * snapshot what they want to compare before running it.
 */
#include "SyntheticTake.h"
#include "TakeStateCopy.h"

#include "actor/solver/SolverSegments.h"
#include "animation/HFileBufferInputStream.h"
#include "animation/ReConvertFramesData.h"
#include "animation/Take.h"
#include "animation/TakeConversion.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

template <std::size_t N>
bool sameFloats(const std::array<float, N> &a, const std::array<float, N> &b)
{
    // Compares bits rather than values: a NaN equals the same NaN, while 0.0 and -0.0 differ. The
    // parameters are references to arrays, so sizeof covers the full N floats.
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

bool sameFrame(const KeyFrameData &a, const KeyFrameData &b)
{
    return a.time == b.time && sameFloats(a.rotations, b.rotations) && sameFloats(a.footVectors, b.footVectors)
           && a.contactFlags == b.contactFlags;
}

// Leaves out z, so a toe that only rises or sinks counts as not having moved: (3, 4, 9) lies 5
// from the origin.
float horizontalDistance(const SolverVec3 &a, const SolverVec3 &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A take of the solver's synthetic gait, read as the replay reads it. At frame 110 the left foot
// swings and the right one carries the body.
class ReConvertFrames : public ::testing::Test
{
protected:
    // Both ends belong to the range, which makes 13 frames.
    static constexpr int kBegin = 104, kEnd = 116;

    ReConvertFrames()
    {
        gait.walk({});
        path = dir.filePath(QStringLiteral("take.RAW"));
        // Non-fatal checks, because the ASSERT macros return from the function and cannot be used
        // in a constructor. The test body still runs after a failure here.
        EXPECT_TRUE(synthetictake::write(path.toStdString(), gait));
        HFileBufferInputStream reader(path, *take);
        reader.analysisFile();
        EXPECT_TRUE(reader.getResult());
    }

    // Runs the re-solve; true when it succeeded, with finished() emitted once either way.
    bool convert(ReConvertFramesData &worker, int node, int begin, int end, int status)
    {
        // The spy has to exist before the call. The count is read straight afterwards with no
        // event loop in between, so finished() must be emitted inside beginConvert().
        QSignalSpy finished(&worker, &ReConvertFramesData::finished);
        worker.beginConvert(node, begin, end, status);
        EXPECT_EQ(finished.count(), 1);
        return worker.getResult() == 1;
    }

    QTemporaryDir dir;
    SyntheticGait gait;
    QString path;
    std::shared_ptr<Take> take = std::make_shared<Take>();
};

TEST_F(ReConvertFrames, ForcedLeftContactPlantsTheFootAndKeepsEarlierFrames)
{
    // Values from before the amendment, which could not be fetched once the worker has changed the
    // take.
    const KeyFrameList loaded = take->convertedFrames();
    const SolverStateList loadedStates = copyOfStates(take->solverStates());
    const std::size_t n = take->frameCount();
    ASSERT_GT(n, std::size_t(kEnd) + 10);
    ASSERT_FALSE(take->hasUnsavedAmendment());

    // Unforced, the left foot swings over the range.
    std::vector<TakeFrame> input;
    takeconvert::takeFramesOf(take->recordedFrames(), input);
    // Solving into a store of its own leaves the take unamended. It has to happen before the
    // worker runs, while contacts() still holds the unforced flags.
    TakeSolverStore store{copyOfStates(take->solverStates()), take->contacts()};
    const TakeSolveResult unforced =
        solveTake(TakeSolveMode::Resolve, takeconvert::geometryOf(take->header().geometry), input, kBegin, store);
    ASSERT_TRUE(unforced.ok);
    ReConvertFramesData worker(take);
    ASSERT_TRUE(convert(worker, Take::LeftFoot, kBegin, kEnd, Take::Contact));

    // Re-solved from the first amended frame to the end of the take, in place, never appended to.
    EXPECT_TRUE(take->hasUnsavedAmendment());
    ASSERT_EQ(worker.solvedFrames().size(), n - kBegin);
    ASSERT_EQ(take->convertedFrames().size(), n);
    ASSERT_EQ(take->solverStates().size(), loadedStates.size());
    for (int k = 0; k < kBegin; ++k) {
        EXPECT_TRUE(sameFrame(take->convertedFrames()[k], loaded[k])) << k;
        EXPECT_EQ(take->contacts()[k], take->loadedContacts()[k]) << k;
    }
    const SolverStateList amendedStates = copyOfStates(take->solverStates());
    // State k is what frame k starts from, so state 104 is the input of the re-solve and must
    // survive it. The first state that may change is 105.
    for (int k = 0; k <= kBegin; ++k)
        EXPECT_TRUE(amendedStates[k].sameAs(loadedStates[k])) << k;
    for (int k = kBegin; k <= kEnd; ++k) {
        // Byte 0 is the left foot's contact, byte 2 marks the frame as amended.
        EXPECT_EQ(take->contacts()[k][0], 1) << k;
        EXPECT_EQ(take->contacts()[k][2], 1) << k;
    }
    // The converted frames from the first amended one on are the new solve's.
    for (std::size_t k = kBegin; k < n; ++k) {
        const KeyFrameData &converted = take->convertedFrames()[k];
        // solvedFrames() begins at the first amended frame: take frame 110 is entry 6.
        const SolverVec3 &pelvis = worker.solvedFrames()[k - kBegin].positions[SegPelvis];
        EXPECT_EQ(converted.time, take->recordedFrames()[k].time) << k;
        EXPECT_EQ(converted.footVectors[0], pelvis.x - synthetictake::hipsOffset[0]) << k;
    }

    const SolverVec3 planted = worker.solvedFrames().front().positions[SegLeftToe];
    float swing = 0;
    for (int k = kBegin; k <= kEnd; ++k) {
        const std::size_t i = std::size_t(k - kBegin);
        EXPECT_LT(horizontalDistance(worker.solvedFrames()[i].positions[SegLeftToe], planted), 1e-5f) << k;
        swing = std::max(swing, horizontalDistance(unforced.frames[i].positions[SegLeftToe],
                                                   unforced.frames.front().positions[SegLeftToe]));
    }
    // Gives the check on the planted toe its meaning: without the forced contact the same toe
    // travels more than a hundred times the tolerance used there.
    EXPECT_GT(swing, 1e-3f);
}

// Requests that change nothing fail, emit finished() and leave the take as it was.
TEST_F(ReConvertFrames, RefusedRequestsChangeNothing)
{
    const int n = int(take->frameCount());
    struct Case
    {
        const char *name;
        int node, begin, end, status;
    };
    // The last valid index is n - 1, so an end of n is one too far. The two status cases ask for
    // what the frames already hold.
    for (const Case &c : {Case{"range past the last frame", 0, 100, -1, 1}, Case{"end beyond the take", 0, 100, n, 1},
                          Case{"negative begin", 1, -1, 5, 1}, Case{"unknown foot", 2, 100, 110, 1},
                          Case{"status already held", 0, 0, 0, take->contacts()[0][0]},
                          Case{"load-time status already held", 1, 100, 120, 2}}) {
        SCOPED_TRACE(c.name);
        const std::vector<ifDerivation> flags = take->contacts();
        const KeyFrameList converted = take->convertedFrames();
        ReConvertFramesData worker(take);
        EXPECT_FALSE(convert(worker, c.node, c.begin, c.end, c.status));
        EXPECT_EQ(take->contacts(), flags);
        EXPECT_FALSE(take->hasUnsavedAmendment());
        for (std::size_t k = 0; k < converted.size(); ++k)
            ASSERT_TRUE(sameFrame(take->convertedFrames()[k], converted[k])) << k;
    }
}

// Two amendments without a save: the second re-solves from its own first frame, starting from
// the state the first left there; "load-time status" restores the bytes and keeps them amended.
TEST_F(ReConvertFrames, SecondAmendmentStartsFromTheFirstOnesState)
{
    const std::size_t n = take->frameCount();
    ReConvertFramesData first(take);
    ASSERT_TRUE(convert(first, Take::LeftFoot, kBegin, kEnd, Take::Contact));
    const KeyFrameList amended = take->convertedFrames();
    const SolverStateList states = copyOfStates(take->solverStates());

    ReConvertFramesData second(take);
    ASSERT_TRUE(convert(second, Take::LeftFoot, kBegin + 4, kEnd, Take::LoadedStatus));
    // Solved from frame 108 on, not from the first amendment's 104.
    EXPECT_EQ(second.solvedFrames().size(), n - kBegin - 4);
    EXPECT_TRUE(take->hasUnsavedAmendment());
    // The state the second solve starts from is the first one's result and is not written again.
    EXPECT_TRUE(copyOfStates(take->solverStates())[kBegin + 4].sameAs(states[kBegin + 4]));
    for (int k = kBegin + 4; k <= kEnd; ++k) {
        EXPECT_EQ(take->contacts()[k][0], take->loadedContacts()[k][0]) << k;
        EXPECT_EQ(take->contacts()[k][2], 1) << k;
    }
    for (int k = 0; k < kBegin + 4; ++k)
        EXPECT_TRUE(sameFrame(take->convertedFrames()[k], amended[k])) << k;
}

} // namespace
