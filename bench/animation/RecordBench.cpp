// The recorder's costs: one frame pushed into a ring by an actor's update (target: under
// 200 ns), and the record thread's CPU while 8 actors are recorded at 100 Hz (target: under 5 %
// of a core, counter "record_cpu_percent").

#include "TestRig.h"

#include "actor/ActorModel.h"
#include "actor/FrameRingBuffer.h"
#include "actor/LiveActor.h"
#include "animation/AnimationRecordManage.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>

namespace {

// Measures recording from both ends. The push benchmark sends one constant frame into a ring that
// is popped only once. The actor benchmark updates eight actors on the main thread while the
// recorder lives on its own QThread, and reads that thread's CPU clock from outside. The order of
// setup matters: the recorder is moved, the thread started, its id fetched through a blocking
// call, and only then can its clock be read.
KeyFrameData recordedFrame()
{
    KeyFrameData frame;
    frame.rotations.fill(0.5f);
    frame.footVectors.fill(0.25f);
    frame.toePoints.fill(0.125f);
    frame.contactFlags = {true, false};
    return frame;
}

void BM_RingPush(benchmark::State &state)
{
    auto ring = std::make_unique<FrameRingBuffer>();
    KeyFrameData frame = recordedFrame();
    ring->push(frame);
    KeyFrameData out;
    (void)ring->pop(out); // reading started: pushes count and, once lapped, drop
    for (auto _ : state) {
        // The frame time moves on by 0.01 a push, the 10 ms spacing of frames at 100 Hz.
        frame.time += 0.01;
        ring->push(frame);
    }
    benchmark::DoNotOptimize(ring->droppedFrames());
}
BENCHMARK(BM_RingPush);

// Reads whichever CPU clock it is given, so one thread can read the time another has used. 2 s and
// 500,000,000 ns come back as 2.5.
double threadCpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Eight calibrated live actors updated every 10 ms on this thread, recorded on the record
// thread for three seconds; the figure is the record thread's CPU time over the wall time.
void BM_RecordEightActorsAt100Hz(benchmark::State &state)
{
    QTemporaryDir folder;
    // Read before the switch to the temporary folder, so that the old directory can be restored at
    // the end.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const osg::ref_ptr<osg::MatrixTransform> rig = testrig::buildTemplate();
    std::vector<std::unique_ptr<LiveActor>> actors;
    auto recorder = std::make_unique<AnimationRecordManage>();
    for (uint32_t suit = 1; suit <= 8; ++suit) {
        QString error;
        actors.push_back(LiveActor::create(*rig, suit,
                                           QStringLiteral(STRIVORA_RUN_DIR "/Resources/Templates/stdBipedModel.mcc"),
                                           ActorPublishers(nullptr, nullptr, recorder.get(), nullptr), &error));
        if (!actors.back()) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        actors.back()->start();
        actors.back()->actor().setCalibrated(1);
        recorder->addConnection(actors.back()->actor().getConnection());
    }
    QThread recordThread;
    recorder->moveToThread(&recordThread);
    recordThread.start();
    pthread_t recordThreadId{};
    // The recorder lives on recordThread, so the lambda runs there and pthread_self() yields that
    // thread's id. The blocking call returns only after the id is written; it would deadlock if
    // the recorder still belonged to the calling thread.
    QMetaObject::invokeMethod(
        recorder.get(), [&] { recordThreadId = pthread_self(); }, Qt::BlockingQueuedConnection);
    clockid_t recordClock{};
    pthread_getcpuclockid(recordThreadId, &recordClock);

    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        recorder->startRecord();
        const double cpuStart = threadCpuSeconds(recordClock);
        const auto start = std::chrono::steady_clock::now();
        unsigned frame = 0;
        // Each wake-up is computed from the start, not from the last wake-up, so delays do not add
        // up: a late round is followed by shorter sleeps. Steps at 0, 10, ... 2990 ms give 300
        // updates, with frame running from 1 to 300.
        for (auto next = start; next - start < std::chrono::seconds(3); next += std::chrono::milliseconds(10)) {
            std::this_thread::sleep_until(next);
            ++frame;
            for (const std::unique_ptr<LiveActor> &live : actors)
                live->update(frame);
        }
        recorder->stopRecord();
        recorder->finishRecording();
        // Read after stopRecord() and finishRecording() return, so the record thread's work up to
        // then counts too. The wall time below covers the same stretch.
        cpu += threadCpuSeconds(recordClock) - cpuStart;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += seconds;
        // UseManualTime() takes the iteration's time from this call.
        state.SetIterationTime(seconds);
    }
    // 0.15 s of CPU over 3 s of wall time gives 5.
    state.counters["record_cpu_percent"] = 100.0 * cpu / wall;
    // The thread must have ended before its QThread is destroyed, and before the recorder living
    // on it is deleted from this thread.
    recordThread.quit();
    recordThread.wait();
    recorder.reset();
    QDir::setCurrent(previous);
}
BENCHMARK(BM_RecordEightActorsAt100Hz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
