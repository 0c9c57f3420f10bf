/*
 * Loads recorded takes into a viewer scene through the replay and checks what the user would see,
 * hear of or lose. A take goes from a file on disk to a replay actor with one animation, which the
 * scene clock poses and the view decorates with toe tracks and a centre-of-gravity marker.
 * Selecting a take with true adds it to the loaded ones, with false it replaces them; refused
 * takes leave the scene as it was and raise a prompt. Panel, viewer, clock and prompter are shared
 * state, so the tests empty the prompt list between steps and mostly unload their takes at the
 * end.
 */
#include "ActorsInScene.h"
#include "RecordingPrompter.h"
#include "SyntheticTake.h"

#include "actor/FinderVisitors.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "animation/AnimationReplay.h"
#include "animation/RawTakeFile.h"
#include "animation/ReplayedTake.h"
#include "animation/Take.h"
#include "scene/SceneAnimationManager.h"

#include <osg/AutoTransform>
#include <osgAnimation/Animation>
#include <osgAnimation/Channel>

#include <QFile>
#include <QSignalSpy>

#include <algorithm>
#include <limits>

namespace {

// The view panel with the replay handed to it, as the program does.
class ReplayInScene : public ActorsInScene
{
protected:
    ReplayInScene()
    {
        // The panel keeps a plain pointer to the fixture's replay, which the destructor takes
        // back.
        panel->setReplay(&replay);
        // The prompter is reached through a static accessor, so prompts from earlier work could
        // otherwise show up in this test's list.
        RecordingPrompter::current().prompts.clear();
    }
    // The replay is a member of this class and is destroyed before the base class with its panel.
    // Without this the panel would be left with a pointer to a dead object.
    ~ReplayInScene() override { panel->setReplay(nullptr); }

    // A take of the synthetic gait of about `frames` frames (whole steps); its name tells takes
    // apart. Its frame count goes to `written`.
    QString writeTake(const char *name, int frames)
    {
        SyntheticGait gait;
        gait.walk(SyntheticGait::Parameters::forFrames(frames));
        // The gait rounds to whole steps, so tests compare with this count and not with the number
        // they asked for. The next call overwrites it, which is why a test that writes several
        // takes saves it first.
        written = gait.frames().size();
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(synthetictake::write(path.toStdString(), gait));
        return path;
    }
    QString writeGarbage(const char *name) const
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a take");
        return path;
    }
    // Gives the texts in the order they were shown. Tests compare the whole list, so an extra
    // prompt fails them as much as a missing one.
    static QStringList promptTexts()
    {
        QStringList texts;
        for (const RecordingPrompter::Prompt &prompt : RecordingPrompter::current().prompts)
            texts << prompt.text;
        return texts;
    }
    ActorModel *currentActor() const { return replay.currentTake() ? replay.currentTake()->actor() : nullptr; }
    // Compares addresses without following them, so it can also be asked about an actor that has
    // just been unloaded.
    bool clockHas(const ActorModel *actor) const
    {
        const std::vector<ActorModel *> &actors = viewer->getSceneAnimationManager()->m_actors;
        return std::find(actors.begin(), actors.end(), actor) != actors.end();
    }

    AnimationReplay replay{viewer};
    std::size_t written = 0;
};

// Returns the actor's animation, or null when there is no basic animation manager or it holds any
// number of animations but one. The pointer is borrowed from the manager and is valid only while
// the actor keeps its animation.
osgAnimation::Animation *replayAnimation(ActorModel &actor)
{
    AnimationFinder finder;
    actor.model()->accept(finder);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    if (!manager || manager->getAnimationList().size() != 1)
        return nullptr;
    return manager->getAnimationList().front().get();
}

// The cast is unchecked: the caller must name the channel's real type, such as Vec3LinearChannel
// for the root translation. The returned reference points into the channel's sampler and must not
// outlive it.
template <typename Channel>
const typename Channel::KeyframeContainerType &keys(osgAnimation::Channel *channel)
{
    return *static_cast<Channel *>(channel)->getSamplerTyped()->getKeyframeContainerTyped();
}

TEST_F(ReplayInScene, LoadMakesTheTakeAReplayActorWithItsAnimation)
{
    const QString path = writeTake("20240101_120000_Actor1(Live).RAW", 120);
    // Saved now because the second writeTake() below replaces the count.
    const std::size_t frames = written;
    QSignalSpy total(&replay, &AnimationReplay::currentAnimationTotalTime);
    ASSERT_TRUE(replay.loadAnimationFile(path));

    ASSERT_EQ(replay.loadedTakes().size(), 1u);
    const ReplayedTake &replayed = *replay.loadedTakes().begin()->second;
    ActorModel *actor = replayed.actor();
    const Take &take = replayed.take();
    EXPECT_EQ(replay.loadedTakes().begin()->first, path.toStdString());
    EXPECT_EQ(replay.currentTake(), &replayed);
    EXPECT_TRUE(clockHas(actor));
    EXPECT_NE(actor->model()->getNodeMask(), 0u) << "shown";
    EXPECT_EQ(take.recordedFrames().size(), frames);
    // One state more than frames: the one before the first frame, then one after each frame.
    EXPECT_EQ(take.solverStates().size(), frames + 1);
    EXPECT_EQ(take.contacts().size(), frames);
    EXPECT_EQ(take.loadedContacts(), take.contacts());
    ASSERT_EQ(take.convertedFrames().size(), frames);

    osgAnimation::Animation *animation = replayAnimation(*actor);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->getName(), "newAnimation");
    const osgAnimation::ChannelList &channels = animation->getChannels();
    // One translation for the hips, 23 bone rotations and two foot reporters, in that order; the
    // checks below and the key lookups rely on these positions.
    ASSERT_EQ(channels.size(), 26u);
    EXPECT_EQ(channels[0]->getName(), "MCTranslate");
    EXPECT_EQ(channels[0]->getTargetName(), "Hips");
    for (std::size_t i = 0; i < 23; ++i) {
        EXPECT_EQ(channels[1 + i]->getName(), "MCQuaternion");
        EXPECT_EQ(channels[1 + i]->getTargetName(), names::modelBoneNames[i]);
    }
    EXPECT_EQ(channels[24]->getTargetName(), "LeftFootReporter");
    EXPECT_EQ(channels[25]->getTargetName(), "RightFootReporter");

    // A bone's key is the solved rotation seen from the bone's bind pose.
    const KeyFrameData &first = take.convertedFrames()[0];
    // Bone 3 has its quaternion at rotations[12] to [15], four floats per bone, and its channel at
    // index 4, because the translation comes first.
    const osg::Quat q0 = actor->getBoneQuat(names::modelBoneNames[3]);
    const osg::Quat q(first.rotations[12], first.rotations[13], first.rotations[14], first.rotations[15]);
    const osg::Quat key = keys<osgAnimation::QuatSphericalLinearChannel>(channels[4].get())[0].getValue();
    // The sign counts here: the negated quaternion describes the same rotation but would fail, as
    // its difference from the key has a squared length of 4.
    EXPECT_TRUE((key - q0 * q * q0.inverse()).length2() < 1e-12);
    const auto &left = keys<osgAnimation::Vec4LinearChannel>(channels[24].get());
    ASSERT_EQ(left.size(), frames);
    for (std::size_t k = 0; k < left.size(); ++k) {
        // Reporter keys are colours: red while the foot is in contact, green while it is not.
        const bool contact = take.convertedFrames()[k].contactFlags[0];
        EXPECT_EQ(left[k].getValue(), contact ? osg::Vec4(1, 0, 0, 1) : osg::Vec4(0, 1, 0, 1)) << k;
        EXPECT_EQ(left[k].getTime(), take.convertedFrames()[k].time);
    }

    ASSERT_EQ(total.size(), 1);
    // The first frame is at time zero and the rest follow 10 ms apart, so 120 frames would last
    // 1.19 s, not 1.20 s.
    EXPECT_NEAR(total[0][0].toDouble(), 0.01 * (frames - 1), 0.0011);

    // Loading it again changes nothing, not even the current actor.
    const QString other = writeTake("20240101_120100_Actor1(Live).RAW", 60);
    // Adding a second take makes it the current one. Selecting the first again must then be
    // ignored, so the current actor stays the second take's.
    replay.setSelectAnimation(true, other);
    ASSERT_EQ(replay.loadedTakes().size(), 2u);
    replay.setSelectAnimation(true, path);
    EXPECT_EQ(replay.loadedTakes().size(), 2u);
    EXPECT_NE(currentActor(), actor);
    replay.clearReplayModels();
}

// The clock poses a loaded take and moves its centre-of-gravity marker in the viewer's scene.
TEST_F(ReplayInScene, ThePosedTakeMovesItsCentreOfGravityMarker)
{
    ASSERT_TRUE(replay.loadAnimationFile(writeTake("20240101_120000_Actor1(Live).RAW", 120)));
    // Held, so that its decorations can still be looked up by name once the take is gone.
    const osg::ref_ptr<osg::Node> skeleton = currentActor()->getSkeleton();
    osg::MatrixTransform *gravity = marker(skeleton);
    ASSERT_TRUE(gravity && gravity->getNumChildren() > 0);
    auto *ball = dynamic_cast<osg::AutoTransform *>(gravity->getChild(0));
    ASSERT_TRUE(ball);
    // A copy by value, so that posing the ball cannot change what it is compared with.
    const osg::Vec3d unposed = ball->getPosition();
    // Half a second lies well inside a take of about 1.2 s, so the clock poses the body between
    // its first and last frames.
    viewer->getSceneAnimationManager()->setAnimationAtTime(0.5);
    EXPECT_NE(ball->getPosition(), unposed);
    replay.clearReplayModels();
    EXPECT_FALSE(marker(skeleton)) << "the unloaded take takes its decorations along";
    EXPECT_FALSE(track(skeleton));
}

// The replay shows its takes in the view it was handed, whatever the application context holds:
// the actor in the scene and on the view's clock, the toes' tracks, then gone again.
TEST_F(ReplayInScene, TakesGoIntoTheViewHandedToTheReplay)
{
    // With the context emptied, a replay that looked there for its view would find none, and the
    // take would not reach this viewer.
    AppContext::instance()->viewerWidget = nullptr;
    // Counted before loading, so the test does not depend on what the scene already holds.
    const unsigned before = viewer->getModelGroup()->getNumChildren();
    const QString path = writeTake("20240101_120000_Actor1(Live).RAW", 120);
    ASSERT_TRUE(replay.loadAnimationFile(path));
    ActorModel *actor = currentActor();
    ASSERT_TRUE(actor && actor->model());
    EXPECT_EQ(viewer->getModelGroup()->getNumChildren(), before + 1);
    EXPECT_TRUE(clockHas(actor));
    osg::Node *skeleton = actor->getSkeleton().get();
    ASSERT_TRUE(track(skeleton));
    EXPECT_GT(strip(skeleton, 0)->size(), 1u) << "the toe's path over the take";

    ASSERT_TRUE(replay.removeReplayFile(path));
    // The actor may be gone by now; clockHas() uses only its address.
    EXPECT_FALSE(clockHas(actor));
    EXPECT_EQ(viewer->getModelGroup()->getNumChildren(), before);
}

// A take that cannot be read is refused with its reason, and the take that was open plays on,
// even when the refused one was to replace it.
TEST_F(ReplayInScene, UnreadableTakeIsToldWhyAndLeavesTheOpenTakePlaying)
{
    const QString good = writeTake("20240101_120000_Actor1(Live).RAW", 60);
    // Selected as the only take. The refusals below that ask for replacement must not unload it
    // before the new file has proved readable.
    replay.setSelectAnimation(false, good);
    ASSERT_EQ(replay.loadedTakes().size(), 1u);
    ActorModel *actor = currentActor();
    QSignalSpy refusals(&replay, &AnimationReplay::takeRefused);

    // A take cut to 5,000 bytes, and a file that is no take.
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString cut = dir.filePath("20240101_120100_Actor1(Live).RAW");
    QFile cutFile(cut);
    ASSERT_TRUE(cutFile.open(QIODevice::WriteOnly));
    // The first 5,000 bytes are genuine, so the file is recognised as a take but found incomplete.
    // The file of 20,000 equal bytes is not recognised at all, hence the different message.
    cutFile.write(source.read(5000));
    // Closing writes out what QFile still buffers; otherwise the replay could read a shorter file
    // than intended.
    cutFile.close();
    const QString noTake = dir.filePath("notake.RAW");
    QFile noTakeFile(noTake);
    ASSERT_TRUE(noTakeFile.open(QIODevice::WriteOnly));
    noTakeFile.write(QByteArray(20000, 'x'));
    noTakeFile.close();
    // The cut take is tried both as a replacement and as an addition, since only the first would
    // have a reason to unload the open take.
    const struct
    {
        QString path;
        bool adding;
        QString told;
    } refused[] = {
        {cut, false, QStringLiteral("不能识别的文件!\n文件不完整，录制可能被中断或文件被截断。")},
        {cut, true, QStringLiteral("不能识别的文件!\n文件不完整，录制可能被中断或文件被截断。")},
        {noTake, false, QStringLiteral("不能识别的文件!\n文件不是本程序的录制文件，或已损坏。")},
    };
    for (const auto &take : refused) {
        // Emptied for each case, so that the comparison sees this refusal's prompt alone.
        RecordingPrompter::current().prompts.clear();
        replay.setSelectAnimation(take.adding, take.path);
        EXPECT_EQ(promptTexts(), QStringList{take.told}) << take.path.toStdString();
        ASSERT_EQ(replay.loadedTakes().size(), 1u) << take.path.toStdString();
        EXPECT_TRUE(replay.loadedTakes().count(good.toStdString()));
        EXPECT_TRUE(clockHas(actor));
        EXPECT_EQ(currentActor(), actor);
        // takeLast() needs a non-empty list. It also removes the signal, so the next case cannot
        // pass on this one's.
        ASSERT_FALSE(refusals.isEmpty());
        EXPECT_EQ(refusals.takeLast(), QVariantList{take.path});
    }
}

// A take stopped before its first frame: it opens as an empty take, and the clock, which poses
// it with the others, samples none of its empty key lists (they crashed the program).
TEST_F(ReplayInScene, TakeWithoutFramesOpensEmptyBesideTheOthers)
{
    const QString other = writeTake("20240101_120000_Actor1(Live).RAW", 60);
    const QString empty = dir.filePath(QStringLiteral("20240101_120100_Actor1(Live).RAW"));
    {
        std::string error;
        bool exists = false;
        // finish() follows create() with no frame in between, which leaves a complete file with a
        // duration of zero. The block ends the writer's life before the replay opens the file.
        const std::unique_ptr<RawTakeFile> take =
            RawTakeFile::create(empty.toStdString(), synthetictake::headerOf(SyntheticGait()), error, exists);
        ASSERT_TRUE(take) << error;
        ASSERT_TRUE(take->finish(0.0)) << take->error();
    }
    replay.setSelectAnimation(false, other);
    ActorModel *played = currentActor();
    // Created after the first take was loaded, so that only the empty take's total time is
    // counted.
    QSignalSpy total(&replay, &AnimationReplay::currentAnimationTotalTime);
    replay.setSelectAnimation(true, empty);

    ASSERT_EQ(replay.loadedTakes().size(), 2u);
    ActorModel *actor = currentActor();
    ASSERT_TRUE(actor && actor != played);
    EXPECT_TRUE(replay.currentTake()->take().recordedFrames().empty());
    EXPECT_TRUE(replay.currentTake()->take().convertedFrames().empty());
    EXPECT_TRUE(clockHas(actor));
    EXPECT_TRUE(promptTexts().isEmpty());
    ASSERT_EQ(total.size(), 1);
    EXPECT_EQ(total[0][0].toDouble(), 0.0);
    osgAnimation::Animation *animation = replayAnimation(*actor);
    ASSERT_TRUE(animation);
    // The channels are built even without frames; only their key lists are empty.
    EXPECT_EQ(animation->getChannels().size(), 26u);

    // The clock poses every take: the other one still moves.
    SceneAnimationManager *clock = viewer->getSceneAnimationManager().get();
    osgAnimation::Animation *moving = replayAnimation(*played);
    ASSERT_TRUE(moving);
    // Channel 0 is the hips translation. The static cast relies on the channel order checked in
    // the first test.
    auto *root = static_cast<osgAnimation::Vec3LinearChannel *>(moving->getChannels()[0].get());
    // Times at the start, inside the take, before it and far past its end. The expected value
    // comes from the channel's own sampler, which holds the first or last key outside the range.
    for (const double t : {0.0, 0.3, -1.0, 100.0}) {
        clock->setAnimationAtTime(t);
        osg::Vec3f expected;
        root->getSamplerTyped()->getValueAt(t, expected);
        EXPECT_EQ(root->getTargetTyped()->getValue(), expected) << t;
    }
    replay.clearReplayModels();
}

// Numbers no body has refuse the take; a frame with numbers no pose has is left out, and the
// user hears of both.
TEST_F(ReplayInScene, NumbersNoBodyOrPoseHasAreToldToTheUser)
{
    SyntheticGait gait;
    gait.walk(SyntheticGait::Parameters::forFrames(60));
    rawtake::Header header = synthetictake::headerOf(gait);
    SolverState start = synthetictake::stateOf();
    // Assembles the file by hand: header, start state, then one fixed-size record per frame, with
    // frame 3 replaced by the argument. The header and start state are captured by reference, so
    // changing them between calls changes the next file.
    const auto writeWith = [&](const char *name, const KeyFrameData &frame3) {
        std::vector<std::uint8_t> bytes = rawtake::encodeHeader(header);
        const std::vector<std::uint8_t> state = rawtake::encodeSolverState(start);
        bytes.insert(bytes.end(), state.begin(), state.end());
        for (std::size_t k = 0; k < gait.frames().size(); ++k) {
            // The offset is taken before the buffer grows, so it points at the new record.
            const std::size_t at = bytes.size();
            bytes.resize(at + rawtake::frameRecordSize);
            rawtake::encodeFrame(k == 3 ? frame3 : synthetictake::frameOf(gait, k), bytes.data() + at);
        }
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when the lambda returns, before the caller hands the path to the
        // replay.
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return path;
    };
    KeyFrameData broken = synthetictake::frameOf(gait, 3);
    // Index 6 is the third component of bone 1, with four floats per bone. One such number costs
    // the take that whole frame but not the others.
    broken.rotations[6] = std::numeric_limits<float>::quiet_NaN();
    replay.setSelectAnimation(false, writeWith("20240101_120000_Actor1(Live).RAW", broken));
    ASSERT_EQ(replay.loadedTakes().size(), 1u);
    EXPECT_EQ(replay.currentTake()->take().convertedFrames().size(), gait.frames().size() - 1);
    EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("录制文件中有 1 帧数据无效，已略过。")});

    // Refused, with the reason; the take that was open stays.
    RecordingPrompter::current().prompts.clear();
    // This number is finite, so a test for NaN and infinity alone would let it through; it has to
    // be refused for its size. Frame 3 is sound again, which leaves the header as the only cause.
    header.geometry[4 * 9 + 3] = 1e30f;
    replay.setSelectAnimation(false, writeWith("20240101_120100_Actor1(Live).RAW", synthetictake::frameOf(gait, 3)));
    EXPECT_EQ(replay.loadedTakes().size(), 1u);
    EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("不能识别的文件!\n文件中的身体尺寸或骨骼数据含有无效数值。")});

    RecordingPrompter::current().prompts.clear();
    // The sound header is put back so that the start state alone can cause the refusal.
    header = synthetictake::headerOf(gait);
    start.values[0] = std::numeric_limits<float>::quiet_NaN();
    replay.setSelectAnimation(false, writeWith("20240101_120200_Actor1(Live).RAW", synthetictake::frameOf(gait, 3)));
    EXPECT_EQ(replay.loadedTakes().size(), 1u);
    EXPECT_EQ(promptTexts(), QStringList{QStringLiteral("不能识别的文件!\n文件中解算器的起始状态含有无效数值。")});
}

// A take being exported keeps its actor until the export ends; the others come and go.
TEST_F(ReplayInScene, TakeBeingExportedStaysLoaded)
{
    const QString exported = writeTake("20240101_120000_Actor1(Live).RAW", 60);
    const QString other = writeTake("20240101_120100_Actor1(Live).RAW", 60);
    replay.setSelectAnimation(true, exported);
    ActorModel *busy = currentActor();
    // The address stands for the export in progress.
    const Take *busyTake = &replay.currentTake()->take();
    replay.setSelectAnimation(true, other);
    // The check captures the variable by reference, so setting it to null later ends the export
    // without installing a new check. The test for a null take is needed because null would
    // otherwise equal the cleared variable and count as busy.
    replay.setExportCheck([&busyTake](const Take *take) { return take && take == busyTake; });
    QSignalSpy total(&replay, &AnimationReplay::currentAnimationTotalTime);

    const QString refused = QStringLiteral("该录制文件正在导出，请等待导出结束!");
    EXPECT_FALSE(replay.removeReplayFile(exported));
    EXPECT_FALSE(replay.clearReplayModels());
    // Replacing would have to unload the take being exported, so the whole request is refused and
    // the new file is not loaded either.
    replay.setSelectAnimation(false, writeTake("20240101_120200_Actor1(Live).RAW", 60));
    EXPECT_EQ(replay.loadedTakes().size(), 2u) << "nothing unloaded, nothing loaded";
    EXPECT_TRUE(clockHas(busy));
    // One prompt each for the removal, the clearing and the replacement.
    EXPECT_EQ(promptTexts(), (QStringList{refused, refused, refused}));

    EXPECT_TRUE(replay.removeReplayFile(other));
    EXPECT_EQ(replay.loadedTakes().size(), 1u);

    // The export is over; the same removal that was refused above now succeeds.
    busyTake = nullptr;
    EXPECT_TRUE(replay.removeReplayFile(exported));
    EXPECT_TRUE(replay.loadedTakes().empty());
    ASSERT_EQ(total.size(), 1) << "only the last unload tells the time line";
    // The time line is told -1 when no take is left. That differs from the 0 of a take that is
    // loaded but empty.
    EXPECT_EQ(total[0][0].toDouble(), -1.0);
}

TEST_F(ReplayInScene, ClearTracksEmptiesLiveTracksAndKeepsReplayedOnes)
{
    osg::Node *live = skeletonOf(viewer->addActorModel("Live", 0));
    replay.setSelectAnimation(true, writeTake("20240101_120000_Actor1(Live).RAW", 60));
    replay.setSelectAnimation(true, writeTake("20240101_120100_Actor1(Live).RAW", 60));
    ASSERT_EQ(replay.loadedTakes().size(), 2u);
    osg::Node *takes[2];
    // Fills both entries in the order of the loaded takes' map. The array has room for exactly
    // two, which the assertion above guarantees.
    std::transform(replay.loadedTakes().begin(), replay.loadedTakes().end(), takes,
                   [](const auto &loaded) { return loaded.second->actor()->getSkeleton().get(); });
    for (osg::Node *skeleton : {live, takes[0], takes[1]})
        viewer->updateTrack(skeleton, points({{0, 0, 0}, {1, 0, 0}}).get(), points({{0, 0, 0}, {0, 1, 0}}).get());
    // Tracks are switched on first; otherwise the checks that clearing switches them off would
    // prove nothing.
    viewer->trajectoryOn = 1;
    viewer->getTrackGroup()->setNodeMask(1);
    const std::size_t takeStrips[2][2] = {{strip(takes[0], 0)->size(), strip(takes[0], 1)->size()},
                                          {strip(takes[1], 0)->size(), strip(takes[1], 1)->size()}};

    viewer->clearTracks();
    EXPECT_EQ(viewer->trajectoryOn, 0);
    EXPECT_EQ(viewer->getTrackGroup()->getNodeMask(), 0u);
    EXPECT_EQ(strip(live, 0)->size(), 0u);
    EXPECT_EQ(strip(live, 1)->size(), 0u);
    for (int i = 0; i < 2; ++i) {
        // More points than the two passed to updateTrack() above, so the strip holds the take's
        // own path and its survival means something.
        EXPECT_GT(takeStrips[i][0], 2u);
        EXPECT_EQ(strip(takes[i], 0)->size(), takeStrips[i][0]);
        EXPECT_EQ(strip(takes[i], 1)->size(), takeStrips[i][1]);
    }
    // The live actor's track is emptied but stays in the group, ready to be filled again.
    EXPECT_EQ(viewer->getTrackGroup()->getNumChildren(), 3u);
    replay.clearReplayModels();
}

TEST_F(ReplayInScene, ModeSwitchShowsLiveOrReplayedActors)
{
    osg::ref_ptr<ActorModel> live = new ActorModel(viewer->addActorModel("Actor1(Live)", 0).get());
    auto connection = QSharedPointer<ModelConnection>::create();
    connection->setActorModel(live.get());
    // A mode other than Idle, so that both the switch to Idle and the return to this mode can be
    // seen.
    connection->setMode(ModelConnection::Bone);
    replay.addConnection(connection);
    replay.setSelectAnimation(false, writeTake("20240101_120000_Actor1(Live).RAW", 60));
    ActorModel *take = currentActor();
    ASSERT_TRUE(take);
    osg::Node *liveSkeleton = live->getSkeleton().get();
    osg::Node *takeSkeleton = take->getSkeleton().get();

    // Replay mode is entered twice in a row. The second time the connection is already Idle, and
    // if that were remembered as the mode to return to, the check for Bone after the loop would
    // fail.
    for (int round = 0; round < 2; ++round) {
        panel->setReplayMode(true);
        EXPECT_EQ(panel->replayMode, 1);
        EXPECT_EQ(connection->getMode(), int(ModelConnection::Idle));
        EXPECT_EQ(live->model()->getNodeMask(), 0u);
        EXPECT_EQ(track(liveSkeleton)->getNodeMask(), 0u);
        EXPECT_EQ(marker(liveSkeleton)->getNodeMask(), 0u);
        EXPECT_EQ(take->model()->getNodeMask(), 1u);
        EXPECT_EQ(track(takeSkeleton)->getNodeMask(), 1u);
        EXPECT_EQ(marker(takeSkeleton)->getNodeMask(), 1u);
    }
    panel->setReplayMode(false);
    EXPECT_EQ(panel->replayMode, 0);
    // The mode from before the first switch comes back, and the visibility of live and replayed
    // actors is reversed.
    EXPECT_EQ(connection->getMode(), int(ModelConnection::Bone));
    EXPECT_EQ(live->model()->getNodeMask(), 1u);
    EXPECT_EQ(track(liveSkeleton)->getNodeMask(), 1u);
    EXPECT_EQ(take->model()->getNodeMask(), 0u);
    EXPECT_EQ(marker(takeSkeleton)->getNodeMask(), 0u);

    // A connection that no longer exists is skipped.
    connection.reset();
    // The live connection is gone, yet the switch must still reach the loaded take and show it.
    panel->setReplayMode(true);
    EXPECT_EQ(take->model()->getNodeMask(), 1u);
    replay.clearReplayModels();
}

} // namespace
