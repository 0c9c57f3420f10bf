// Targets: the first load of a 60,000-frame take (read, solve every frame, write the cache)
// under 0.5 s; a load from the cache under 0.3 s.

#include "SyntheticTake.h"

#include "animation/HFileBufferInputStream.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int takeFrames = 60000;

// What the replay reads into, kept from load to load.
struct Stores
{
    Take take;

    bool load(const QString &path, bool expectCache)
    {
        HFileBufferInputStream stream(path, take);
        stream.analysisFile();
        return stream.getResult() && stream.cacheUsed() == expectCache;
    }
};

// Bytes a loaded take holds; a frame list of a huge page or more takes whole huge pages.
double footprint(const Take &take)
{
    std::size_t bytes = take.header().bodyDimensions.size() * 48 + sizeof take.header();
    constexpr std::size_t page = HugePageRegion::pageBytes;
    for (const KeyFrameList *list : {&take.recordedFrames(), &take.convertedFrames()}) {
        const std::size_t listBytes = list->capacity() * sizeof(KeyFrameData);
        bytes += listBytes < page ? listBytes : (listBytes + page - 1) / page * page;
    }
    bytes += take.solverStates().memoryBytes();
    bytes += (take.contacts().capacity() + take.loadedContacts().capacity()) * sizeof(ifDerivation);
    return double(bytes);
}

// The 60,000-frame take on disk.
struct TakeFile
{
    TakeFile()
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

TakeFile &take()
{
    static TakeFile t;
    return t;
}

// A load into new stores, the program's first: in a fresh process the first repetition touches
// all of its memory for the first time (run alone, --benchmark_filter=firstLoadNewStores, for
// the figure of a program just started).
void firstLoadNewStores(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(take().cache().c_str());
        auto stores = std::make_unique<Stores>();
        state.ResumeTiming();
        if (!stores->load(take().path, false))
            state.SkipWithError("the take did not load");
        state.PauseTiming();
        stores.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(firstLoadNewStores)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(4);

// A first load into the stores an earlier load left, as the replay keeps them.
void firstLoadKeptStores(benchmark::State &state)
{
    Stores stores;
    if (!stores.load(take().path, false) && !stores.load(take().path, true))
        state.SkipWithError("the take did not load");
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(take().cache().c_str());
        state.ResumeTiming();
        if (!stores.load(take().path, false))
            state.SkipWithError("the take did not load");
    }
    state.counters["frames"] = double(stores.take.frameCount());
}
BENCHMARK(firstLoadKeptStores)->Unit(benchmark::kMillisecond)->Iterations(5);

// The part of a first load that writes the cache: records encoded, written and flushed to the
// disk before the new cache replaces the old.
void cacheWrite(benchmark::State &state)
{
    Stores stores;
    if (!stores.load(take().path, false) && !stores.load(take().path, true))
        state.SkipWithError("the take did not load");
    const std::string path = take().cache() + ".bench";
    for (auto _ : state) {
        std::string error;
        if (!stores.take.writeCache(path, error))
            state.SkipWithError(error.c_str());
    }
    std::remove(path.c_str());
}
BENCHMARK(cacheWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

void cachedLoad(benchmark::State &state)
{
    Stores stores;
    if (!stores.load(take().path, false) && !stores.load(take().path, true))
        state.SkipWithError("no cache");
    for (auto _ : state) {
        if (!stores.load(take().path, true))
            state.SkipWithError("the cache was not used");
    }
    state.counters["frames"] = double(stores.take.frameCount());
}
BENCHMARK(cachedLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

// What one loaded take keeps: recorded and solved frames, solver states in memory and contact
// records (the replay actor's animation keys come on top: 23 rotation, one position and two
// colour keys per frame). A first load leaves its states in the cache it wrote; a load from the
// cache holds them.
void takeMemory(benchmark::State &state)
{
    for (auto _ : state) {
        std::remove(take().cache().c_str());
        Stores solved;
        Stores cached;
        if (!solved.load(take().path, false) || !cached.load(take().path, true))
            state.SkipWithError("the take did not load");
        state.counters["firstLoadMB"] = footprint(solved.take) / 1e6;
        state.counters["cachedLoadMB"] = footprint(cached.take) / 1e6;
        state.counters["bytesPerFrame"] = footprint(solved.take) / double(solved.take.frameCount());
    }
}
BENCHMARK(takeMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
