// The live road on the shipped actor model ("Resources/Models/KaActorRig.fbx" of the run tree),
// fed by walking suits and forwarding every pose to a loopback port: frames handled on the read
// thread's side, the per-frame update of 1, 4, 8 and 16 actors back to back and at the view's
// 10 ms cadence, heap allocations per update, and the time from a packet's arrival to its
// datagram leaving. The update figures are CPU time of the updating thread per actor update
// (targets: under 50 us back to back, under 100 us at the cadence, flat in the number of
// actors, no allocation). Pin it to one core and repeat, e.g.
//   taskset -c 5 build/bench/actor_live_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "AllocationCount.h"
#include "SensorPackets.h"
#include "ThreadCpuClock.h"
#include "WalkingSuit.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/LiveActor.h"
#include "actor/UdpSocket.h"
#include "fbx/osg/ReaderWriterFBX.h"
#include "platform/TickCount.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <osgDB/Options>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr double framePeriod = 0.01; // the view's clock

std::atomic<osg::Timer_t> fakeTicks{0};
osg::Timer_t fakeTick()
{
    return fakeTicks.load();
}
void advanceSeconds(double seconds)
{
    fakeTicks += osg::Timer_t(seconds / osg::Timer::instance()->getSecondsPerTick());
}

// The actor clock and the frame stamps run on a clock of the benchmark's: frames are handled at
// the tick they were received (no delay lines) and keys are due when the update samples them.
struct TestClocks
{
    TestClocks()
    {
        ActorModel::setTickSource(&fakeTick);
        TickCount::setSource([] { return uint64_t(0); });
    }
    ~TestClocks()
    {
        TickCount::setSource(nullptr);
        ActorModel::setTickSource(nullptr);
    }
};

QString connectionFile()
{
    return QStringLiteral(STRIVORA_RUN_DIR "/Resources/Templates/stdBipedModel.mcc");
}

// The program's actor template, read as the forwarding tool reads it.
const osg::Node *shippedModel()
{
    static const osg::ref_ptr<osg::Node> model = [] {
        const osg::ref_ptr<osgDB::ReaderWriter> reader = new fbx::ReaderWriterFBX;
        const osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
        return osg::ref_ptr<osg::Node>(
            reader->readNode(STRIVORA_RUN_DIR "/Resources/Models/KaActorRig.fbx", options.get()).getNode());
    }();
    return model.get();
}

std::unique_ptr<LiveActor> startedActor(uint32_t suit, UdpSocket *forwarder)
{
    QString error;
    std::unique_ptr<LiveActor> live = LiveActor::create(*shippedModel(), suit, connectionFile(),
                                                        ActorPublishers(nullptr, forwarder, nullptr, nullptr), &error);
    if (live)
        live->start();
    return live;
}

// Forwarding switched on, to a loopback port that the benchmark drains.
struct LoopbackForwarding
{
    LoopbackForwarding() : forwarder(dir.filePath(QStringLiteral("none.ini")))
    {
        sink.bind(QHostAddress(QHostAddress::LocalHost), 0);
        forwarder.targets = UdpSocket::parseAddressList(QStringLiteral("127.0.0.1:%1").arg(sink.localPort()));
        forwarder.enabled = true;
    }

    void drain()
    {
        while (sink.hasPendingDatagrams())
            sink.receiveDatagram();
    }

    QUdpSocket sink;
    QTemporaryDir dir;
    UdpSocket forwarder;
};

// Live actors on the shipped model, each fed by a walking suit of its own, forwarding their poses.
class LiveRoad
{
public:
    explicit LiveRoad(int actorCount)
    {
        for (int a = 0; a < actorCount; ++a) {
            const uint32_t suit = uint32_t(10 + a);
            suits.emplace_back(suit);
            actors.push_back(startedActor(suit, &forwarding.forwarder));
            if (!actors.back() || !suits.back().valid())
                return;
        }
        // A second of walking: keys on every channel, the solver past its first frames and
        // whatever the first updates set up done.
        for (int i = 0; i < 100; ++i) {
            feed();
            update();
            forwarding.drain();
        }
    }

    bool ready() const { return shippedModel() != nullptr && !actors.empty() && actors.back() && suits.back().valid(); }
    int size() const { return int(actors.size()); }

    // The next 10 ms: every suit's frames are handled, as the read threads hand them over.
    void feed()
    {
        advanceSeconds(framePeriod);
        ++counter;
        for (size_t a = 0; a < actors.size(); ++a) {
            suits[a].frames(counter, walkSeconds, 0, frames);
            for (const SensorFrame &frame : frames)
                actors[a]->item().onNewUsbData(frame);
        }
        walkSeconds += framePeriod;
    }

    // One update of every actor, as the view's update traversal runs them.
    void update()
    {
        ++frameNumber;
        for (const std::unique_ptr<LiveActor> &live : actors)
            live->update(frameNumber);
    }

    LoopbackForwarding forwarding;

private:
    TestClocks clocks;
    std::vector<WalkingSuit> suits;
    std::vector<std::unique_ptr<LiveActor>> actors;
    WalkingSuit::Frames frames;
    uint16_t counter = 0;
    unsigned frameNumber = 0;
    double walkSeconds = 0.0;
};

// What the GUI thread does between two updates in the program, as far as the caches can tell:
// it paints, and other threads and processes run. Every line of a buffer well beyond the
// second-level cache is written.
void coolCaches()
{
    static std::vector<uint8_t> elsewhere(16u << 20);
    for (size_t i = 0; i < elsewhere.size(); i += 64)
        elsewhere[i] = uint8_t(elsewhere[i] + 1);
    benchmark::DoNotOptimize(elsewhere.data());
}

// The time's spread over single updates: their median, and the 90th percentile that the host's
// hiccups (another process on the core, a page reclaimed) reach first.
void reportSpread(benchmark::State &state, std::vector<double> &perActorSeconds)
{
    if (perActorSeconds.empty())
        return;
    std::sort(perActorSeconds.begin(), perActorSeconds.end());
    const auto at = [&perActorSeconds](double fraction) {
        return perActorSeconds[size_t(fraction * double(perActorSeconds.size() - 1))] * 1e6;
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p90_us"] = at(0.9);
}

void reportPerActor(benchmark::State &state, const LiveRoad &road, uint64_t allocations)
{
    const double updates = double(state.iterations()) * road.size();
    state.counters["actors"] = road.size();
    if (allocationcount::available())
        state.counters["allocs_per_update"] = double(allocations) / updates;
    state.SetItemsProcessed(int64_t(updates));
}

// Updates back to back, the caches warm from the previous one. Time: CPU per actor update.
void BM_UpdateBackToBack(benchmark::State &state)
{
    LiveRoad road(int(state.range(0)));
    if (!road.ready()) {
        state.SkipWithError("no shipped model or walk: build the run tree and the simulated router");
        return;
    }
    uint64_t allocations = 0;
    for (auto _ : state) {
        road.feed();
        const uint64_t allocationsBefore = allocationcount::total();
        const double start = threadCpuSeconds();
        road.update();
        const double spent = threadCpuSeconds() - start;
        allocations += allocationcount::total() - allocationsBefore;
        state.SetIterationTime(spent / road.size());
        road.forwarding.drain();
    }
    reportPerActor(state, road, allocations);
}
BENCHMARK(BM_UpdateBackToBack)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Updates 10 ms apart as the view's clock runs them, the time between spent elsewhere (frames
// handled, the caches overwritten, then asleep until the next tick). Time: CPU per actor update,
// the mean; the counters give the median and the 90th percentile of single updates.
void BM_UpdateAtCadence(benchmark::State &state)
{
    LiveRoad road(int(state.range(0)));
    if (!road.ready()) {
        state.SkipWithError("no shipped model or walk: build the run tree and the simulated router");
        return;
    }
    uint64_t allocations = 0;
    std::vector<double> perActorSeconds;
    perActorSeconds.reserve(size_t(state.max_iterations));
    auto tick = std::chrono::steady_clock::now();
    for (auto _ : state) {
        road.feed();
        coolCaches();
        tick += std::chrono::microseconds(int(framePeriod * 1e6));
        std::this_thread::sleep_until(tick);
        const uint64_t allocationsBefore = allocationcount::total();
        const double start = threadCpuSeconds();
        road.update();
        const double spent = threadCpuSeconds() - start;
        allocations += allocationcount::total() - allocationsBefore;
        state.SetIterationTime(spent / road.size());
        perActorSeconds.push_back(spent / road.size());
        road.forwarding.drain();
    }
    reportPerActor(state, road, allocations);
    reportSpread(state, perActorSeconds);
}
BENCHMARK(BM_UpdateAtCadence)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Frames handled per second on the read thread (target: at least 100,000/s).
void BM_ProcessSensorFrame(benchmark::State &state)
{
    TestClocks clocks;
    std::unique_ptr<LiveActor> live = startedActor(5, nullptr);
    WalkingSuit suit(5);
    if (!live || !suit.valid()) {
        state.SkipWithError("no shipped model or walk: build the run tree and the simulated router");
        return;
    }
    std::vector<SensorFrame> frames;
    WalkingSuit::Frames one;
    for (int i = 0; i < 64; ++i) {
        suit.frames(uint16_t(1 + i), i * framePeriod, 0, one);
        frames.insert(frames.end(), one.begin(), one.end());
    }
    size_t i = 0;
    for (auto _ : state) {
        live->item().onNewUsbData(frames[i]);
        if (++i == frames.size()) {
            i = 0;
            advanceSeconds(framePeriod);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessSensorFrame);

// From the arrival of one suit frame (17 packets handled) to its datagram received on loopback,
// excluding the key delay: the update runs at once with the clock set past the 0.08 s delay.
void BM_PacketToDatagramLatency(benchmark::State &state)
{
    TestClocks clocks;
    LoopbackForwarding forwarding;
    QUdpSocket &sink = forwarding.sink;
    std::unique_ptr<LiveActor> live = startedActor(3, &forwarding.forwarder);
    if (!live) {
        state.SkipWithError("no shipped model: build the run tree");
        return;
    }
    const std::array<double, 4> orientation{0.8, 0.2, -0.4, 0.4};
    unsigned frame = 0;
    uint16_t counter = 0;
    for (auto _ : state) {
        ++counter;
        for (uint32_t node = 0; node < 17; ++node)
            live->item().onNewUsbData(sensorpackets::longFrame(3, node, counter, orientation));
        advanceSeconds(ActorModel::keyDelay); // the fixed delay, counted apart
        live->update(++frame);
        if (!sink.waitForReadyRead(1000)) {
            state.SkipWithError("no datagram");
            break;
        }
        sink.receiveDatagram();
    }
    state.counters["key_delay_ms"] = ActorModel::keyDelay * 1000.0;
}
BENCHMARK(BM_PacketToDatagramLatency)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
