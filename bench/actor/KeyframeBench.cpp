// Cost of one rotation key on the read thread (lookup, lateness rule, append, and the trim that
// keeps a channel under 10,000 keys), and of copying the raw calibration frames of a suit.

#include "ActorFixture.h"

#include <benchmark/benchmark.h>

namespace {

void BM_AddBoneKeyframe(benchmark::State &state)
{
    testrig::ManualClock clock;
    testrig::LiveActor live = testrig::makeLiveActor({{5, "LeftArm"}});
    if (!live.connection) {
        state.SkipWithError("connection did not load");
        return;
    }
    live.actor->startNewAnimation(live.connection);
    const osg::Quat rotation(0.1, 0.2, 0.3, 0.9);
    uint32_t counter = 0;
    for (auto _ : state) {
        clock.advanceMs(13);
        live.actor->addBoneKeyframe(5, ++counter, rotation, std::nullopt, 0, osg::Vec3f());
    }
    state.counters["keys"] = double(live.actor->liveChannels().keyCount(5));
}
BENCHMARK(BM_AddBoneKeyframe)->Iterations(100000);

void BM_CopyRawFrames(benchmark::State &state)
{
    testrig::LiveActor live = testrig::makeLiveActor({{5, "LeftArm"}});
    for (uint32_t node = 0; node < 17; ++node) {
        SensorFrame frame{};
        frame.packageWord = (1u << 8) | node;
        live.actor->storeRawFrame(frame);
    }
    SensorFrame out[17];
    int count = 0;
    for (auto _ : state) {
        live.actor->copyRawFrames(1, out, 17, count);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CopyRawFrames);

} // namespace
