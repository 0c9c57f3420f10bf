// Targets: the first load of a 60,000-frame take (read, solve every frame, write the cache)
// under 1 s; a load from the cache under 0.3 s. The stores are the replay's, kept from load to
// load as the replay keeps them.

#include "SyntheticTake.h"

#include "animation/HFileBufferInputStream.h"
#include "animation/TakeCacheFormat.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int takeFrames = 60000;

struct Stores
{
    std::map<int, float> bodyDimensions;
    std::vector<KeyFrameData> frames;
    std::vector<KeyFrameData> converted;
    std::vector<SolverState> states;
    std::vector<ifDerivation> contacts;
    std::array<float, 100> geometry{};

    bool load(const QString &path, bool expectCache)
    {
        HFileBufferInputStream stream(path, &bodyDimensions, &frames, &converted, &states, &contacts, &geometry);
        stream.analysisFile();
        return stream.getResult() && stream.cacheUsed() == expectCache;
    }
};

struct Take
{
    Take()
    {
        SyntheticGait gait;
        gait.walk(SyntheticGait::Parameters::forFrames(takeFrames));
        path = dir.filePath(QStringLiteral("20240101_120000_Actor1(Live).RAW"));
        if (!synthetictake::write(path.toStdString(), gait))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
    std::string cache() const { return takecache::cachePath(path.toStdString()); }

    QTemporaryDir dir;
    QString path;
};

Take &take()
{
    static Take t;
    return t;
}

void firstLoad(benchmark::State &state)
{
    Stores stores;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(take().cache().c_str());
        state.ResumeTiming();
        if (!stores.load(take().path, false))
            state.SkipWithError("the take did not load");
    }
    state.counters["frames"] = double(stores.frames.size());
}
BENCHMARK(firstLoad)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6);

void cachedLoad(benchmark::State &state)
{
    Stores stores;
    if (!stores.load(take().path, false) && !stores.load(take().path, true))
        state.SkipWithError("no cache");
    for (auto _ : state) {
        if (!stores.load(take().path, true))
            state.SkipWithError("the cache was not used");
    }
    state.counters["frames"] = double(stores.frames.size());
}
BENCHMARK(cachedLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
