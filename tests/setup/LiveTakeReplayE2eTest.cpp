// A take of the simulated suit replays the live pose: a router's suit, the USB library, the
// device list's live actor calibrated on the calibration page, recorded by the recorder on its
// own thread while it walks; every solved pose the live actor gave a recorded frame is kept. The
// replay's load solves the take from its saved solver state and writes the cache; a reload reads
// the cache. Both must give every frame's pose, and the solver state before it, bit for bit.

#include "DeviceListFixture.h"
#include "QStringPrinter.h"
#include "TakeStateCopy.h"
#include "UsbSim.h"

#include "actor/ActorItem.h"
#include "actor/ActorModelCallback.h"
#include "actor/FrameRingBuffer.h"
#include "actor/ModelConnection.h"
#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverSegments.h"
#include "animation/ReplayedTake.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"
#include "animation/TakeConversion.h"
#include "setup/StandPosWidget.h"

#include <QDir>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t suitNumber = 7;

// What the live actor solved for one recorded frame, and its solver after it.
struct LivePose
{
    std::array<SolverQuat, kSolverSegmentCount> rotations; // driving rotations
    SolverVec3 pelvis;
    SolverState stateAfter;
};

bool sameBits(const void *a, const void *b, std::size_t size)
{
    return std::memcmp(a, b, size) == 0;
}

ino_t inodeOf(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class LiveTakeReplay : public DeviceListFixture
{
protected:
    LiveTakeReplay() : DeviceListFixture({}, std::make_unique<dvusb>())
    {
        usbsim_reset();
        router = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, 5, 5);
        AppContext::instance()->settingsBag->setProperty("ActorConfig/WaitTime", 1);
        // As in the program: the record loop runs on a thread of its own.
        recorder.moveToThread(&recordThread);
        recordThread.start();
        panel.show(); // the view's frames run the live actor's updates
        page.setCollaborators(calibrationCollaborators());
    }
    ~LiveTakeReplay() override
    {
        recorder.finishRecording();
        recordThread.quit();
        recordThread.wait();
        usb.reset(); // the read threads end before the bus goes
        AppContext::instance()->settingsBag->setProperty("ActorConfig/WaitTime", 3);
        usbsim_reset();
    }

    void setSuit(int motion, double standSeconds)
    {
        usbsim_suit suit;
        usbsim_default_suit(&suit, suitNumber, 60);
        suit.motion = motion;
        suit.stand_s = standSeconds;
        ASSERT_EQ(usbsim_set_suit(router, &suit), 0);
    }

    // Keeps, for every frame the live actor hands to its ring, the pose it solved and its solver
    // after it; and the solver after the frame that only saves the state heading the take.
    void watch(ActorModel &actor)
    {
        ActorModelCallback &update = *actor.getCallback();
        QObject::connect(&update, &ActorModelCallback::algCalcPos, &update,
                         [this, &actor](const std::vector<boneOutput> &outputs) { keep(actor, outputs); });
    }
    // Called by the update after its solve, before it hands the frame to the ring.
    void keep(ActorModel &actor, const std::vector<boneOutput> &outputs)
    {
        FrameRingBuffer *ring = actor.getCallback()->recordFlag() != 0 ? recorder.getActorBuffer(&actor) : nullptr;
        if (!ring)
            return;
        SolverState state;
        actor.solver()->saveState(state);
        if (!ring->stateSaved()) {
            startState = std::move(state);
            return;
        }
        LivePose pose;
        for (std::size_t j = 0; j < kSolverSegmentCount; ++j)
            pose.rotations[j] = outputs[j].rotationC;
        pose.pelvis = outputs[SegPelvis].position;
        pose.stateAfter = std::move(state);
        live.push_back(std::move(pose));
    }

    // The replayed take's solved frames and solver states against the live ones.
    void expectLivePoses(const Take &replayed, const char *load) const
    {
        SCOPED_TRACE(load);
        const KeyFrameList &frames = replayed.convertedFrames();
        ASSERT_EQ(frames.size(), live.size()) << "every frame the live actor recorded is in the take";
        ASSERT_GE(replayed.solverStates().size(), frames.size());
        const SolverStateList states = copyOfStates(replayed.solverStates());
        EXPECT_TRUE(states[0].sameAs(startState)) << "the take starts from the live solver";
        const float *hips = &replayed.header().geometry[takeconvert::hipsOffsetAt];
        int differing = 0;
        for (std::size_t k = 0; k < frames.size() && differing < 5; ++k) {
            const LivePose &pose = live[k];
            std::array<float, 4 * kSolverSegmentCount> rotations;
            for (std::size_t j = 0; j < kSolverSegmentCount; ++j) {
                const SolverQuat &q = pose.rotations[j];
                rotations[4 * j] = q.x;
                rotations[4 * j + 1] = q.y;
                rotations[4 * j + 2] = q.z;
                rotations[4 * j + 3] = q.w;
            }
            const std::array<float, 3> root{pose.pelvis.x - hips[0], pose.pelvis.y - hips[1], pose.pelvis.z - hips[2]};
            const bool same = frames[k].rotations.size() == rotations.size()
                              && sameBits(frames[k].rotations.data(), rotations.data(), sizeof rotations)
                              && sameBits(frames[k].footVectors.data(), root.data(), sizeof root)
                              && (k + 1 >= states.size() || states[k + 1].sameAs(pose.stateAfter));
            if (!same) {
                ++differing;
                ADD_FAILURE() << "frame " << k << " of " << frames.size() << ": replayed root "
                              << frames[k].footVectors[0] << ", " << frames[k].footVectors[1] << ", "
                              << frames[k].footVectors[2] << ", live root " << root[0] << ", " << root[1] << ", "
                              << root[2];
            }
        }
    }

    int router = -1;
    QThread recordThread;
    StandPosWidget page;
    SolverState startState;
    std::vector<LivePose> live;
};

TEST_F(LiveTakeReplay, ReplayedTakeGivesTheLivePoseOfEveryFrameSolvedAndFromItsCache)
{
    // Calibrated standing, as the program's calibration page does it; then the suit walks.
    ASSERT_NO_FATAL_FAILURE(setSuit(USBSIM_MOTION_STAND, 600));
    usb->initUSB();
    ASSERT_TRUE(waitFor([&] { return devices.getActorItem(suitNumber); }, 20000));
    const QSharedPointer<ActorItem> item = devices.getActorItem(suitNumber);
    page.setCurrentActor(suitNumber, item->getName());
    page.onAutoStartCalibration();
    ASSERT_TRUE(waitFor([&] { return !page.isCalibrating(); }, 60000));
    const osg::ref_ptr<ActorModel> actor = devices.getActorModel(suitNumber);
    ASSERT_TRUE(actor && actor->calibrated()) << "the calibration failed";

    watch(*actor);
    // The record thread comes late to the first frames, as on a busy machine: it is held until
    // the actor has handed its ring a few.
    std::atomic<bool> released{false};
    QMetaObject::invokeMethod(&recorder, [&released] {
        for (int ms = 0; !released && ms < 20000; ++ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    recorder.startRecord();
    ASSERT_TRUE(recorder.isRecording());
    const bool late = waitFor([&] { return live.size() >= 3; }, 20000);
    released = true;
    ASSERT_TRUE(late) << "the actor handed the ring no frames";
    ASSERT_NO_FATAL_FAILURE(setSuit(USBSIM_MOTION_WALK, 0.5));
    // Half a second of standing, then steps until the root has gone a metre.
    const auto walked = [&] {
        return live.size() > 100
               && std::hypot(live.back().pelvis.x - live.front().pelvis.x, live.back().pelvis.y - live.front().pelvis.y)
                      > 1.0;
    };
    ASSERT_TRUE(waitFor(walked, 60000)) << live.size() << " frames recorded, the actor did not walk a metre";
    recorder.finishRecording();

    const QStringList takes = QDir(QStringLiteral("ExportAnimation")).entryList({QStringLiteral("*.RAW")}, QDir::Files);
    ASSERT_EQ(takes.size(), 1);
    const QString path = QDir(QStringLiteral("ExportAnimation")).absoluteFilePath(takes.front());
    const std::string cache = takecache::cachePath(path.toStdString());

    // The first load solves the take and writes its cache.
    ASSERT_TRUE(replay.loadAnimationFile(path));
    const ino_t written = inodeOf(cache);
    ASSERT_NE(written, 0u) << "no cache written";
    ASSERT_NO_FATAL_FAILURE(expectLivePoses(replay.currentTake()->take(), "solved"));

    // A reload reads the cache.
    ASSERT_TRUE(replay.removeReplayFile(path));
    ASSERT_TRUE(replay.loadAnimationFile(path));
    EXPECT_EQ(inodeOf(cache), written) << "the cache was written again";
    expectLivePoses(replay.currentTake()->take(), "from the cache");
}

// A take started while the actor is being calibrated again would hold nothing: the actor stands
// still until the calibration ends, however long the user records. Such a start is refused with
// the reason; a take started at once after the calibration holds every frame handed to it.
TEST_F(LiveTakeReplay, NoEmptyTakeWhileTheActorIsCalibratedAgain)
{
    ASSERT_NO_FATAL_FAILURE(setSuit(USBSIM_MOTION_STAND, 600));
    usb->initUSB();
    ASSERT_TRUE(waitFor([&] { return devices.getActorItem(suitNumber); }, 20000));
    page.setCurrentActor(suitNumber, devices.getActorItem(suitNumber)->getName());
    page.onAutoStartCalibration();
    ASSERT_TRUE(waitFor([&] { return !page.isCalibrating(); }, 60000));
    const osg::ref_ptr<ActorModel> actor = devices.getActorModel(suitNumber);
    ASSERT_TRUE(actor && actor->calibrated()) << "the calibration failed";
    watch(*actor);
    const QDir folder(QStringLiteral("ExportAnimation"));
    const auto takes = [&] { return folder.entryList({QStringLiteral("*.RAW")}, QDir::Files, QDir::Name); };

    page.onAutoStartCalibration();
    ASSERT_TRUE(page.isCalibrating());
    recorder.startRecord();
    waitFor([] { return false; }, 1500); // the user records a second and a half
    recorder.finishRecording();
    ASSERT_TRUE(page.isCalibrating()) << "the calibration ended too soon to tell";
    EXPECT_EQ(takes(), QStringList()) << "a take of an actor standing still for its calibration";
    EXPECT_EQ(recorder.startRefusal(), QStringLiteral("正在校准中，请等待校准执行完成，再开始录制!"));

    ASSERT_TRUE(waitFor([&] { return !page.isCalibrating(); }, 60000));
    EXPECT_EQ(recorder.startRefusal(), QString());
    live.clear();
    recorder.startRecord();
    ASSERT_TRUE(recorder.isRecording());
    waitFor([] { return false; }, 1500);
    recorder.finishRecording();
    ASSERT_EQ(takes().size(), 1);
    Take take;
    takeio::ReadError error;
    ASSERT_TRUE(take.readRecording(folder.filePath(takes().front()).toStdString(), error)) << error.message;
    EXPECT_GT(live.size(), 0u) << "the actor was not updated";
    EXPECT_EQ(take.frameCount(), live.size()) << "every frame handed to the ring is in the take";
}

} // namespace
