#include "RecorderFixture.h"
#include "RecordingPrompter.h"
#include "TakeSamples.h"

#include "actor/ActorModelCallback.h"
#include "actor/BodyDimensions.h"
#include "actor/ModelConnection.h"
#include "actor/SegmentRecords.h"
#include "animation/AnimationReplay.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/resource.h>

namespace {

using Recorder = RecorderFixture;

QString stampAt(const QDateTime &time)
{
    return QLocale::c().toString(time, QStringLiteral("yyyyMMdd_hhmmss"));
}

// The take holds the actor's body dimensions, geometry and solver state, then every frame once
// and in order, timed from its first frame; the time line hears the seconds and the button.
TEST_F(Recorder, RecordsEveryFrameOnceAfterTheActorsHeader)
{
    ::LiveActor &live = addActor(1);
    startWithFirstFrame();
    for (int i = 0; i < 150; ++i) {
        update();
        pass();
    }
    EXPECT_TRUE(recorder->isRecording());
    recorder->stopRecord();
    EXPECT_EQ(recorder->getActorBuffer(&live.actor()), nullptr);
    EXPECT_EQ(live.actor().getCallback()->recordFlag(), 0);
    runQueued();

    ASSERT_EQ(takeFiles().size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_Actor1\\(Live\\)\\.RAW$")).match(takeFiles()[0]).hasMatch())
        << takeFiles()[0].toStdString();
    const std::vector<Announcement> done = announcements();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(QFileInfo(done[0].path).fileName(), takeFiles()[0]);

    const Take take = read(done[0].path);
    ASSERT_EQ(take.recordedFrames().size(), 151u);
    EXPECT_EQ(take.recordedFrames().front().time, 0.0);
    EXPECT_NEAR(take.recordedFrames().back().time, 1.5, 1e-6);
    for (std::size_t i = 1; i < take.recordedFrames().size(); ++i)
        EXPECT_NEAR(take.recordedFrames()[i].time - take.recordedFrames()[i - 1].time, 0.01, 1e-6);
    EXPECT_EQ(done[0].duration, rawtake::roundDuration(take.recordedFrames().back().time));
    EXPECT_EQ(rawtake::readDuration(done[0].path.toStdString()), done[0].duration);

    std::map<int, float> dimensions;
    convertBoneLengthsToParams(live.actor().body().boneLengths(), dimensions);
    EXPECT_EQ(take.header().bodyDimensions, dimensions);
    std::vector<boneInput> segments;
    buildSegmentList(segments, live.actor().body().boneLengths());
    for (std::size_t s = 0; s < segments.size(); ++s) {
        EXPECT_EQ(take.header().geometry[4 * s], segments[s].segmentVector.x);
        EXPECT_EQ(take.header().geometry[4 * s + 3], segments[s].length);
    }
    EXPECT_EQ(take.header().geometry[96], live.actor().body().boneLengths().at(QStringLiteral("Hips"))[0]);
    EXPECT_EQ(take.header().forcedContactLength, 3);
    EXPECT_EQ(take.startState().values.size(), 512u);
    EXPECT_EQ(take.startState().flags.size(), 22u);

    EXPECT_EQ(recordTimes, std::vector<int>{1});
    EXPECT_EQ(recordChecked, (std::vector<bool>{true, false}));
    EXPECT_TRUE(warnings.isEmpty());
}

// A record thread that fell a whole ring behind loses the oldest frames: the take goes on in
// order without repeats, and the user learns how many were lost.
TEST_F(Recorder, RingOverrunIsReportedNeverWrittenTwice)
{
    addActor(1);
    startWithFirstFrame();
    const int behind = FrameRingBuffer::slotCount + 120;
    for (int i = 0; i < behind; ++i)
        update();
    recorder->stopRecord();
    runQueued();

    ASSERT_EQ(announcements().size(), 1u);
    const Take take = read(announcements()[0].path);
    EXPECT_EQ(take.recordedFrames().size(), 1u + FrameRingBuffer::slotCount);
    expectInOrder(take.recordedFrames());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral(" 120 "))) << warnings[0].toStdString();
}

// Past 600 s the GUI thread stops the recording as the user would; the frame past the limit is
// not written.
TEST_F(Recorder, StopsItselfAtTheLimit)
{
    ::LiveActor &live = addActor(1);
    startWithFirstFrame();
    clock.advanceMs(599995.0 - 10.0);
    update();
    pass();
    update();
    pass();
    EXPECT_TRUE(recorder->isRecording()) << "the stop is the GUI thread's";
    runQueued();

    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(live.actor().getCallback()->recordFlag(), 0);
    EXPECT_EQ(recordChecked.back(), false);
    ASSERT_EQ(announcements().size(), 1u);
    const Take take = read(announcements()[0].path);
    ASSERT_EQ(take.recordedFrames().size(), 2u);
    EXPECT_NEAR(take.recordedFrames().back().time, 599.995, 1e-6);
    EXPECT_LE(announcements()[0].duration, 600.0);
    EXPECT_EQ(recordTimes.back(), 599);
}

// Files of this process may grow to `bytes` while it lives, as on a disk that is about full: a
// write past it fails instead of the signal ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = rlim_t(bytes);
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

// A take that can no longer be written stops with a message; once no take is left the GUI
// thread ends the recording as at the limit, so the window stops showing one.
TEST_F(Recorder, LastTakeStoppedByAFailedWriteEndsTheRecording)
{
    ::LiveActor &live = addActor(1);
    startWithFirstFrame();
    const QString take = recorder->writer()->pathOf(&live.actor());
    {
        const FileSizeLimit full(QFileInfo(take).size() + 10 * qint64(rawtake::frameRecordSize));
        for (int i = 0; i < 400 && warnings.isEmpty(); ++i) {
            update();
            pass();
        }
    }
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("File too large"))) << warnings[0].toStdString();
    EXPECT_TRUE(recorder->isRecording()) << "the stop is the GUI thread's";
    runQueued();

    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(live.actor().getCallback()->recordFlag(), 0);
    EXPECT_EQ(recordChecked, (std::vector<bool>{true, false}));
    ASSERT_EQ(announcements().size(), 1u);
    EXPECT_EQ(announcements()[0].path, take);
    EXPECT_FALSE(read(take).recordedFrames().empty()) << "the whole frames written are kept";
}

// A start that comes before the record thread has finished the previous recording waits for
// it: the finish closes and announces only the old take, and the new one is made afterwards.
TEST_F(Recorder, StartRightAfterStopWaitsForTheFinish)
{
    addActor(1);
    startWithFirstFrame();
    recorder->stopRecord();
    recorder->startRecord();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recordChecked, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(takeFiles().size(), 1) << "nothing new before the old take is finished";

    runQueued();
    ASSERT_EQ(announcements().size(), 1u);
    EXPECT_TRUE(recorder->isRecording());
    ASSERT_EQ(takeFiles().size(), 2);
    runQueued();
    update();
    update();
    pass();
    update();
    pass();
    recorder->finishRecording();

    const std::vector<Announcement> done = announcements();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NE(done[0].path, done[1].path);
    EXPECT_EQ(read(done[0].path).recordedFrames().size(), 1u);
    EXPECT_EQ(read(done[1].path).recordedFrames().size(), 2u);
}

// A take stopped before its first frame holds none and lasts nothing, whatever the take before
// it lasted, so that the dock lists it as the empty take it is.
TEST_F(Recorder, TakeStoppedBeforeItsFirstFrameLastsNothing)
{
    addActor(1);
    startWithFirstFrame();
    update();
    pass();
    recorder->stopRecord();
    runQueued();
    recorder->startRecord();
    runQueued();
    recorder->stopRecord();
    runQueued();

    const std::vector<Announcement> done = announcements();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].duration, 0.01);
    EXPECT_TRUE(read(done[1].path).recordedFrames().empty());
    EXPECT_EQ(done[1].duration, 0.0);
    EXPECT_EQ(rawtake::readDuration(done[1].path.toStdString()), 0.0);
}

// A stop cancels a start still waiting.
TEST_F(Recorder, StopCancelsAWaitingStart)
{
    addActor(1);
    recorder->startRecord();
    runQueued();
    recorder->stopRecord();
    recorder->startRecord();
    recorder->stopRecord();
    runQueued();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(takeFiles().size(), 1);
    EXPECT_EQ(recordChecked, (std::vector<bool>{true, false, true, false}));
}

// Two takes of one actor in one second get two names; an existing file, or the cache a deleted
// take left, is never taken over.
TEST_F(Recorder, NewTakeNeverReplacesAFile)
{
    addActor(1);
    QDir().mkpath(QStringLiteral("ExportAnimation"));
    const QDateTime now = QDateTime::currentDateTime();
    QStringList kept;
    for (const QDateTime &second : {now, now.addSecs(1)}) {
        const QString stem = QStringLiteral("ExportAnimation/") + stampAt(second) + QStringLiteral("_Actor1(Live)");
        for (const QString &name : {stem + QStringLiteral(".RAW"), stem + QStringLiteral("_2.TRE")}) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("precious");
            kept << name;
        }
    }
    for (int take = 0; take < 2; ++take) {
        startWithFirstFrame();
        recorder->stopRecord();
        runQueued();
    }

    for (const QString &name : kept)
        EXPECT_EQ(takesamples::fileBytes(name), QByteArray("precious")) << name.toStdString();
    const std::vector<Announcement> done = announcements();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_NE(done[0].path, done[1].path);
    for (const Announcement &take : done) {
        EXPECT_FALSE(kept.contains(QFileInfo(take.path).filePath().mid(2))) << take.path.toStdString();
        EXPECT_FALSE(take.path.endsWith(QStringLiteral("_2.RAW"))) << "its cache name is taken";
        EXPECT_EQ(read(take.path).recordedFrames().size(), 1u);
    }
}

TEST_F(Recorder, DestroyingTheRecorderFinishesItsTakes)
{
    addActor(1);
    recorder->startRecord();
    runQueued();
    update();
    for (int i = 0; i < 4; ++i)
        update();
    pass();
    update();
    update();
    recorder.reset();

    ASSERT_EQ(takeFiles().size(), 1);
    const QString path = QStringLiteral("ExportAnimation/") + takeFiles()[0];
    EXPECT_EQ(read(path).recordedFrames().size(), 6u)
        << "every frame handed to the ring, those before the first pass too";
    EXPECT_EQ(rawtake::readDuration(path.toStdString()), 0.05);
    ASSERT_EQ(announcements().size(), 1u);
}

TEST_F(Recorder, DestroyingTheWriterFinishesItsTakes)
{
    ::LiveActor &live = addActor(1);
    recorder.reset();
    auto writer = std::make_unique<AnimationRecordToRaw>();
    ASSERT_TRUE(writer->createRawFile(&live.actor()));
    const QString path = writer->pathOf(&live.actor());
    writer->onWriteConvertBasicDataToFile(&live.actor(), {1.0f, 2.0f}, {true});
    writer->onWriteFrameAmendDataToFile(&live.actor(), {0, 1, 0});
    writer->onWriteBoneDataToFile(&live.actor(), takesamples::frame(0, 0.0));
    writer->onWriteBoneDataToFile(&live.actor(), takesamples::frame(1, 0.25));
    writer.reset();

    const Take take = read(path);
    EXPECT_EQ(take.recordedFrames().size(), 2u);
    EXPECT_EQ(take.header().forcedContact, (ifDerivation{0, 1, 0}));
    EXPECT_EQ(take.startState().values, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(rawtake::readDuration(path.toStdString()), 0.25);
}

// On the record thread: every calibrated live actor gets its take, the others none (one being
// calibrated again stands still until its calibration ends); the takes finished together share
// one duration.
TEST_F(Recorder, RecordsEveryCalibratedLiveActorOnTheRecordThread)
{
    addActor(1);
    addActor(2);
    addActor(3, false);
    addActor(4).connection().setMode(ModelConnection::Idle);
    addActor(5).connection().setMode(ModelConnection::Raw);
    useRecordThread();
    QSignalSpy started(recorder.get(), &AnimationRecordManage::onStartRAWRecordSignal);
    recorder->startRecord();
    for (int i = 0; i < 50; ++i)
        update();
    recorder->finishRecording();

    EXPECT_EQ(started.count(), 1);
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_EQ(takeFiles().size(), 2);
    EXPECT_TRUE(takeFiles()[0].endsWith(QStringLiteral("_Actor1(Live).RAW")));
    EXPECT_TRUE(takeFiles()[1].endsWith(QStringLiteral("_Actor2(Live).RAW")));
    const std::vector<Announcement> done = announcements();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].duration, done[1].duration);
    EXPECT_EQ(done[0].duration, 0.49 - 0.01);
    for (const Announcement &announced : done) {
        const Take take = read(announced.path);
        ASSERT_FALSE(take.recordedFrames().empty());
        expectInOrder(take.recordedFrames());
        EXPECT_NEAR(take.recordedFrames().back().time, 0.48, 1e-6);
    }
}

// A take is on disk within about a second while it is still being recorded.
TEST_F(Recorder, FramesReachTheDiskWhileRecording)
{
    addActor(1);
    useRecordThread();
    recorder->startRecord();
    for (int i = 0; i < 6; ++i)
        update();
    QString path;
    QElapsedTimer waited;
    waited.start();
    Take take;
    while (waited.elapsed() < 10000) {
        path = recorder->writer()->pathOf(&actors[0]->actor());
        take = {};
        takeio::ReadError error;
        if (take.readRecording(path.toStdString(), error) && !take.recordedFrames().empty()
            && std::abs(take.recordedFrames().back().time - 0.04) < 1e-6)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(take.recordedFrames().empty()) << "no frame on disk after " << waited.elapsed() << " ms";
    EXPECT_NEAR(take.recordedFrames().back().time, 0.04, 1e-6);
    EXPECT_TRUE(recorder->isRecording());
}

// Replay display would leave the recorded actors without live frames: it is refused, with a word
// to the user, while a recording runs, and so is loading a take (which switches to it).
TEST_F(Recorder, ReplayDisplayIsRefusedWhileRecording)
{
    addActor(1);
    RecordingPrompter::current().prompts.clear();
    AnimationReplay replay(nullptr, recorder.get());
    startWithFirstFrame();
    ASSERT_TRUE(recorder->isRecording());

    EXPECT_FALSE(replay.setReplayMode(false));
    EXPECT_FALSE(replay.loadAnimationFile(QStringLiteral("ExportAnimation/any.RAW")));
    ASSERT_EQ(RecordingPrompter::current().prompts.size(), 2);
    for (const RecordingPrompter::Prompt &prompt : RecordingPrompter::current().prompts)
        EXPECT_EQ(prompt.text, QStringLiteral("正在录制，请停止录制后再切换到回放模式!"));
    EXPECT_TRUE(replay.setReplayMode(true)) << "real-time display stays possible";

    recorder->stopRecord();
    runQueued();
    EXPECT_TRUE(replay.setReplayMode(false));
}

} // namespace
