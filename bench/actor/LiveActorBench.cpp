// Throughput of the live road: the frame handler on the read thread, the per-frame update per
// actor, and the time from a packet's arrival to its datagram leaving.

#include "SensorPackets.h"
#include "TestRig.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/LiveActor.h"
#include "actor/UdpSocket.h"
#include "platform/TickCount.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace {

const std::array<double, 4> orientation{0.8, 0.2, -0.4, 0.4};

std::atomic<osg::Timer_t> fakeTicks{0};
osg::Timer_t fakeTick()
{
    return fakeTicks.load();
}
void advanceSeconds(double seconds)
{
    fakeTicks += osg::Timer_t(seconds / osg::Timer::instance()->getSecondsPerTick());
}

QString templatePath()
{
    return QStringLiteral(STRIVORA_RUN_DIR "/Resources/Templates/stdBipedModel.mcc");
}

std::unique_ptr<LiveActor> startedActor(uint32_t suit)
{
    static const osg::ref_ptr<osg::MatrixTransform> rig = testrig::buildTemplate();
    QString error;
    std::unique_ptr<LiveActor> live = LiveActor::create(*rig, suit, templatePath(), &error);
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
        AppContext::instance()->udpSocket = &forwarder;
    }
    ~LoopbackForwarding() { AppContext::instance()->udpSocket = nullptr; }

    QUdpSocket sink;
    QTemporaryDir dir;
    UdpSocket forwarder;
};

std::vector<SensorFrame> suitFrames(uint32_t suit, int count)
{
    std::vector<SensorFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(sensorpackets::longFrame(suit, uint32_t(i % 17), uint16_t(1 + i / 17), orientation));
    return frames;
}

// Frames handled per second on the read thread (target: at least 100,000/s).
void BM_ProcessSensorFrame(benchmark::State &state)
{
    ActorModel::setTickSource(&fakeTick);
    TickCount::setSource([] { return uint64_t(0); }); // no delay lines
    std::unique_ptr<LiveActor> live = startedActor(5);
    std::vector<SensorFrame> frames = suitFrames(5, 17 * 64);
    for (SensorFrame &frame : frames)
        frame.receiveTimeMs = 0;
    size_t i = 0;
    for (auto _ : state) {
        live->item().onNewUsbData(frames[i]);
        if (++i == frames.size()) {
            i = 0;
            advanceSeconds(0.01);
        }
    }
    state.SetItemsProcessed(state.iterations());
    TickCount::setSource(nullptr);
    ActorModel::setTickSource(nullptr);
}
BENCHMARK(BM_ProcessSensorFrame);

// One update (sample, solve, datagram, pose) per actor, for 1, 4 and 8 actors (target under
// 50 us per actor). Forwarding is on, to a loopback port nobody reads.
void BM_UpdatePerActor(benchmark::State &state)
{
    ActorModel::setTickSource(&fakeTick);
    LoopbackForwarding forwarding;
    QUdpSocket &sink = forwarding.sink;

    std::vector<std::unique_ptr<LiveActor>> actors;
    for (int a = 0; a < state.range(0); ++a) {
        actors.push_back(startedActor(uint32_t(10 + a)));
        for (const SensorFrame &frame : suitFrames(uint32_t(10 + a), 17 * 4))
            actors.back()->item().onNewUsbData(frame);
    }
    unsigned frame = 0;
    for (auto _ : state) {
        advanceSeconds(0.01);
        ++frame;
        for (auto &live : actors)
            live->update(frame);
        state.PauseTiming();
        while (sink.hasPendingDatagrams())
            sink.receiveDatagram();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ActorModel::setTickSource(nullptr);
}
BENCHMARK(BM_UpdatePerActor)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// From the arrival of one suit frame (17 packets handled) to its datagram received on loopback,
// excluding the key delay: the update runs at once with the clock set past the 0.08 s delay.
void BM_PacketToDatagramLatency(benchmark::State &state)
{
    ActorModel::setTickSource(&fakeTick);
    LoopbackForwarding forwarding;
    QUdpSocket &sink = forwarding.sink;
    std::unique_ptr<LiveActor> live = startedActor(3);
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
    ActorModel::setTickSource(nullptr);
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
