#include "SyntheticTake.h"

#include "actor/ActorModel.h"
#include "actor/solver/SolverSegments.h"
#include "animation/HFileBufferInputStream.h"
#include "animation/LoadedTake.h"
#include "animation/ReConvertFramesData.h"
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
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

bool sameFrame(const KeyFrameData &a, const KeyFrameData &b)
{
    return a.time == b.time && sameFloats(a.rotations, b.rotations) && sameFloats(a.footVectors, b.footVectors) &&
           a.contactFlags == b.contactFlags;
}

float horizontalDistance(const SolverVec3 &a, const SolverVec3 &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A take of the solver's synthetic gait, loaded into a replay actor as the replay does. At
// frame 110 the left foot swings and the right one carries the body.
class ReConvertFrames : public ::testing::Test
{
protected:
    static constexpr int kBegin = 104, kEnd = 116;

    ReConvertFrames()
    {
        gait.walk({});
        path = dir.filePath(QStringLiteral("take.RAW"));
        EXPECT_TRUE(synthetictake::write(path.toStdString(), gait));
        LoadedTake take;
        HFileBufferInputStream reader(path, take);
        reader.analysisFile();
        EXPECT_TRUE(reader.getResult());
        actor = new ActorModel(nullptr);
        actor->recordedFrames.swap(take.frames);
        actor->convertedFrames.swap(take.convertedFrames);
        actor->solverStates.swap(take.states);
        actor->amendFlags.swap(take.contacts);
        actor->loadedAmendFlags = actor->amendFlags;
        actor->recordingHeader = take.geometry;
    }

    // Runs the re-solve; true when it succeeded, with finished() emitted once either way.
    bool convert(ReConvertFramesData &worker, int node, int begin, int end, int status)
    {
        QSignalSpy finished(&worker, &ReConvertFramesData::finished);
        worker.beginConvert(node, begin, end, status);
        EXPECT_EQ(finished.count(), 1);
        return worker.getResult() == 1;
    }

    QTemporaryDir dir;
    SyntheticGait gait;
    QString path;
    osg::ref_ptr<ActorModel> actor;
};

TEST_F(ReConvertFrames, ForcedLeftContactPlantsTheFootAndKeepsEarlierFrames)
{
    const KeyFrameList loaded = actor->convertedFrames;
    const SolverStateList loadedStates = actor->solverStates;
    const std::size_t n = actor->recordedFrames.size();
    ASSERT_GT(n, std::size_t(kEnd) + 10);

    // Unforced, the left foot swings over the range.
    std::vector<TakeFrame> input;
    takeconvert::takeFramesOf(actor->recordedFrames, input);
    TakeSolverStore store{actor->solverStates, actor->amendFlags};
    const TakeSolveResult unforced =
        solveTake(TakeSolveMode::Resolve, takeconvert::geometryOf(actor->recordingHeader), input, kBegin, store);
    ASSERT_TRUE(unforced.ok);
    ReConvertFramesData worker(actor.get());
    ASSERT_TRUE(convert(worker, ReConvertFramesData::LeftFoot, kBegin, kEnd, ReConvertFramesData::Contact));

    // Re-solved from the first amended frame to the end of the take, never appended to.
    ASSERT_EQ(actor->reconvertedFrames.size(), n - kBegin);
    ASSERT_EQ(worker.solvedFrames().size(), n - kBegin);
    ASSERT_EQ(actor->solverStates.size(), loadedStates.size());
    for (int k = 0; k < kBegin; ++k) {
        EXPECT_TRUE(sameFrame(actor->convertedFrames[k], loaded[k])) << k;
        EXPECT_EQ(actor->amendFlags[k], actor->loadedAmendFlags[k]) << k;
    }
    for (int k = 0; k <= kBegin; ++k)
        EXPECT_TRUE(actor->solverStates[k].sameAs(loadedStates[k])) << k;
    for (int k = kBegin; k <= kEnd; ++k) {
        EXPECT_EQ(actor->amendFlags[k][0], 1) << k;
        EXPECT_EQ(actor->amendFlags[k][2], 1) << k;
        EXPECT_EQ(actor->reconvertedFrames[k - kBegin].time, actor->recordedFrames[k].time);
    }

    const SolverVec3 planted = worker.solvedFrames().front().positions[SegLeftToe];
    float swing = 0;
    for (int k = kBegin; k <= kEnd; ++k) {
        const std::size_t i = std::size_t(k - kBegin);
        EXPECT_LT(horizontalDistance(worker.solvedFrames()[i].positions[SegLeftToe], planted), 1e-5f) << k;
        swing = std::max(swing, horizontalDistance(unforced.frames[i].positions[SegLeftToe],
                                                   unforced.frames.front().positions[SegLeftToe]));
    }
    EXPECT_GT(swing, 1e-3f);
}

// Requests that change nothing fail, emit finished() and leave the take as it was.
TEST_F(ReConvertFrames, RefusedRequestsChangeNothing)
{
    const int n = int(actor->recordedFrames.size());
    struct Case
    {
        const char *name;
        int node, begin, end, status;
    };
    for (const Case &c : {Case{"range past the last frame", 0, 100, -1, 1}, Case{"end beyond the take", 0, 100, n, 1},
                          Case{"negative begin", 1, -1, 5, 1}, Case{"unknown foot", 2, 100, 110, 1},
                          Case{"status already held", 0, 0, 0, actor->amendFlags[0][0]},
                          Case{"load-time status already held", 1, 100, 120, 2}}) {
        SCOPED_TRACE(c.name);
        const std::vector<ifDerivation> flags = actor->amendFlags;
        ReConvertFramesData worker(actor.get());
        EXPECT_FALSE(convert(worker, c.node, c.begin, c.end, c.status));
        EXPECT_EQ(actor->amendFlags, flags);
        EXPECT_TRUE(actor->reconvertedFrames.empty());
    }
}

// Two amendments without a save: the second replaces the pending frames of the first and starts
// from the state the first left; "load-time status" restores the bytes and keeps them amended.
TEST_F(ReConvertFrames, SecondAmendmentReplacesThePendingFrames)
{
    const std::size_t n = actor->recordedFrames.size();
    ReConvertFramesData first(actor.get());
    ASSERT_TRUE(convert(first, ReConvertFramesData::LeftFoot, kBegin, kEnd, ReConvertFramesData::Contact));
    // As the dock does on success.
    std::copy(actor->reconvertedFrames.begin(), actor->reconvertedFrames.end(), actor->convertedFrames.begin() + kBegin);
    const KeyFrameList amended = actor->convertedFrames;
    const SolverStateList states = actor->solverStates;

    ReConvertFramesData second(actor.get());
    ASSERT_TRUE(convert(second, ReConvertFramesData::LeftFoot, kBegin + 4, kEnd, ReConvertFramesData::LoadedStatus));
    EXPECT_EQ(actor->reconvertedFrames.size(), n - kBegin - 4);
    EXPECT_TRUE(actor->solverStates[kBegin + 4].sameAs(states[kBegin + 4]));
    for (int k = kBegin + 4; k <= kEnd; ++k) {
        EXPECT_EQ(actor->amendFlags[k][2], 1) << k;
    }
    for (int k = 0; k < kBegin + 4; ++k)
        EXPECT_TRUE(sameFrame(actor->convertedFrames[k], amended[k])) << k;
}

} // namespace
