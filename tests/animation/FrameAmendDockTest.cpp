/*
 * Checks amending foot contacts on a loaded take, through to the replay's keys, the saved cache
 * and the user's prompts. The fixture links the replay, the panel and the editor and then loads a
 * synthetic take, so a test starts with an unamended current take. Amendments go in through the
 * editor's slots as a first frame, a last frame and a status; results are read back from the take,
 * the two strips, the animation's keys and the recorded prompts. Prompts gather over a whole test,
 * so an expected list holds every message so far.
 */
#include "ActorsInScene.h"
#include "RecordingPrompter.h"
#include "SyntheticTake.h"

#include "animation/AnimationReplay.h"
#include "animation/FrameAmendControl.h"
#include "animation/FrameAmendDock.h"
#include "animation/ReplayedTake.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"

#include "actor/FinderVisitors.h"
#include "actor/ReplayKeys.h"

#include <osgAnimation/Channel>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <cstring>

namespace {

template <std::size_t N>
bool sameFloats(const std::array<float, N> &a, const std::array<float, N> &b)
{
    // Compares bits, so 0.0 differs from -0.0 and identical NaNs match: a reload must return the
    // very same floats.
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

// The keys of the replay animation's "Hips" translation.
const osgAnimation::Vec3KeyframeContainer &rootKeys(ActorModel &actor)
{
    AnimationFinder finder;
    actor.model()->accept(finder);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    // Relies on the root translation being the first channel of the first animation. The result
    // refers to the live container, so a caller that wants the old keys must copy them.
    auto *root = dynamic_cast<osgAnimation::Vec3LinearChannel *>(
        manager->getAnimationList().front()->getChannels().front().get());
    return *root->getOrCreateSampler()->getOrCreateKeyframeContainer();
}

// The editor and the replay registered as the program registers them, with a take of the
// synthetic gait loaded.
class FrameAmendEditing : public ActorsInScene
{
protected:
    static constexpr int kBegin = 104, kEnd = 116;

    FrameAmendEditing()
    {
        // The links are made before the load, so that the editor receives the take. Prompts are
        // cleared before it too, so a message from loading would show up in a test's list.
        panel->setReplay(&replay);
        AppContext::instance()->animationReplay = &replay;
        replay.setFootContactEditor(&dock);
        RecordingPrompter::current().prompts.clear();
        SyntheticGait gait;
        gait.walk({});
        path = dir.filePath(QStringLiteral("take.RAW"));
        EXPECT_TRUE(synthetictake::write(path.toStdString(), gait));
        EXPECT_TRUE(replay.loadAnimationFile(path));
    }
    ~FrameAmendEditing() override
    {
        // This body runs before the member replay is destroyed, so neither pointer outlives it.
        AppContext::instance()->animationReplay = nullptr;
        panel->setReplay(nullptr);
    }
    // Needs a current take; between removeReplayFile and the next load there is none.
    const Take &take() const { return replay.currentTake()->take(); }
    static QStringList promptTexts()
    {
        QStringList texts;
        for (const RecordingPrompter::Prompt &prompt : RecordingPrompter::current().prompts)
            texts << prompt.text;
        return texts;
    }

    AnimationReplay replay{viewer};
    FrameAmendDock dock;
    QString path;
};

TEST_F(FrameAmendEditing, StripsFollowTheCurrentTake)
{
    ASSERT_TRUE(replay.currentTake());
    ASSERT_EQ(dock.currentTake().get(), replay.currentTake());
    const std::size_t n = take().frameCount();
    ASSERT_EQ(dock.leftFoot()->currentStates().size(), n);
    ASSERT_EQ(dock.rightFoot()->currentStates().size(), n);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(dock.leftFoot()->currentStates()[k].status, take().contacts()[k][0] != 0);
        EXPECT_EQ(dock.rightFoot()->currentStates()[k].time, take().recordedFrames()[k].time);
    }
    // Without a current take the strips empty and amendments are ignored.
    ASSERT_TRUE(replay.removeReplayFile(path));
    EXPECT_EQ(dock.currentTake(), nullptr);
    EXPECT_TRUE(dock.leftFoot()->currentStates().empty());
    dock.onChangeLeftFrame(kBegin, kEnd, 1);
    EXPECT_TRUE(promptTexts().isEmpty());
}

TEST_F(FrameAmendEditing, SavedAmendmentsSurviveUnloadAndReload)
{
    ActorModel *actor = replay.currentTake()->actor();
    // A copy, since the amendment changes the live keys.
    const osgAnimation::Vec3KeyframeContainer before = rootKeys(*actor);
    QSignalSpy pending(&dock, &FrameAmendDock::sigSetFramesAmend);
    dock.onChangeLeftFrame(kBegin, kEnd, 1);
    ASSERT_TRUE(promptTexts().isEmpty()) << promptTexts().join('|').toStdString();
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_TRUE(pending.last().at(0).toBool());
    ASSERT_TRUE(take().hasUnsavedAmendment());
    for (int k = kBegin; k <= kEnd; ++k)
        EXPECT_EQ(dock.leftFoot()->currentStates()[std::size_t(k)].status, 1) << k;
    // The replay shows the re-solved frames, from the first amended one on.
    ReplayKeys keys(*actor);
    const osgAnimation::Vec3KeyframeContainer &root = rootKeys(*actor);
    std::size_t changed = 0;
    for (std::size_t k = 0; k < take().frameCount(); ++k) {
        ASSERT_EQ(root[k].getValue(), keys.rootKey(take().convertedFrames()[k])) << k;
        // Frames 0 to 103 must keep their root exactly; later ones may move, even past 116, and at
        // least one must.
        ASSERT_TRUE(k >= std::size_t(kBegin) || root[k].getValue() == before[k].getValue()) << k;
        changed += root[k].getValue() != before[k].getValue();
    }
    EXPECT_GT(changed, 0u);
    // Copies, because the take they come from is unloaded below.
    const KeyFrameList amended = take().convertedFrames();
    const std::vector<ifDerivation> flags = take().contacts();

    dock.onSaveFramesAmendToFile();
    EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("保存文件-完成!")});
    EXPECT_FALSE(pending.last().at(0).toBool());
    EXPECT_FALSE(take().hasUnsavedAmendment());

    // Dropping the take first makes the reload depend on what was saved to disk.
    ASSERT_TRUE(replay.removeReplayFile(path));
    ASSERT_TRUE(replay.loadAnimationFile(path));
    ASSERT_EQ(take().convertedFrames().size(), amended.size());
    EXPECT_EQ(take().contacts(), flags);
    for (std::size_t k = 0; k < amended.size(); ++k) {
        ASSERT_TRUE(sameFloats(take().convertedFrames()[k].rotations, amended[k].rotations)) << k;
        ASSERT_TRUE(sameFloats(take().convertedFrames()[k].footVectors, amended[k].footVectors)) << k;
    }
    for (int k = kBegin; k <= kEnd; ++k)
        EXPECT_EQ(dock.leftFoot()->currentStates()[std::size_t(k)].status, 1) << k;
}

// A cache that cannot be replaced stays as it is; the user is told and the entry disabled.
TEST_F(FrameAmendEditing, FailedSaveKeepsThePreviousCacheAndSaysSo)
{
    const QString cache = QFile::decodeName(takecache::cachePath(QFile::encodeName(path).toStdString()).c_str());
    // Succeeds only if loading the take has already written a cache.
    ASSERT_TRUE(QFile::remove(cache));
    // A folder with something in it now sits at the cache's path. A file cannot be renamed over
    // it, whatever the user's permissions, so the save has to fail.
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/kept")));
    QSignalSpy pending(&dock, &FrameAmendDock::sigSetFramesAmend);
    dock.onChangeLeftFrame(kBegin, kEnd, 1);
    dock.onSaveFramesAmendToFile();
    EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("保存文件-失败!")});
    EXPECT_FALSE(pending.last().at(0).toBool());
    EXPECT_TRUE(QDir(cache + QStringLiteral("/kept")).exists());
    // Nor is a half-written cache left beside it.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*TRE*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(FrameAmendEditing, RefusedAmendmentsChangeNothing)
{
    const std::vector<ifDerivation> flags = take().contacts();
    const int n = int(take().frameCount());
    // A selection past the last frame, then a take being exported.
    dock.onChangeLeftFrame(kBegin, -1, 1);
    // From here every take counts as being exported, so the second amendment is refused although
    // its range, 0 to n - 1, is valid.
    replay.setExportCheck([](const Take *) { return true; });
    dock.onChangeRightFrame(0, n - 1, 0);
    // The end of -1, which FrameAmendControl::frameAt yields past the last frame, leads to the
    // first message, and the export check to the second.
    EXPECT_EQ(promptTexts(), (QStringList{QStringLiteral("应用算法数据失败，请重试!"),
                                          QStringLiteral("该录制文件正在导出，请等待导出结束!")}));
    EXPECT_EQ(take().contacts(), flags);
    EXPECT_FALSE(take().hasUnsavedAmendment());
    // The strip must go on showing the take's flags, not the refused status 0.
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(dock.rightFoot()->currentStates()[std::size_t(k)].status, flags[std::size_t(k)][1] != 0);
}

} // namespace
