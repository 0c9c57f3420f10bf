// What tracking one 640 x 480 camera picture with one face costs the worker thread, the model
// load left out. Target: at most 33 ms of one core, so 30 pictures a second keep up.
#include "ThreadCpuClock.h"
#include "facetrack/camera/SyntheticFaceSession.h"
#include "facetrack/tracker/DlibFaceTracker.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <vector>

namespace {

// Ten seconds of the synthetic camera at 30 pictures a second: the face drifts and turns.
const std::vector<QImage> &pictures()
{
    static const std::vector<QImage> all = [] {
        std::vector<QImage> out;
        for (int i = 0; i < 300; ++i)
            out.push_back(SyntheticFaceSession::pictureAt(i * 5 / 3));
        return out;
    }();
    return all;
}

DlibFaceTracker *preparedTracker(benchmark::State &state)
{
    static DlibFaceTracker tracker(DlibFaceTracker::modelPathFromEnvironment());
    static const QString notReady = tracker.prepare();
    if (!notReady.isEmpty()) {
        state.SkipWithError(qPrintable(notReady));
        return nullptr;
    }
    tracker.restart();
    return &tracker;
}

void track(benchmark::State &state, bool searchWhole)
{
    DlibFaceTracker *tracker = preparedTracker(state);
    if (!tracker)
        return;
    size_t next = 0;
    int found = 0;
    for (auto _ : state) {
        const QImage &picture = pictures()[next++ % pictures().size()];
        if (searchWhole)
            tracker->restart();
        const double start = threadCpuSeconds();
        const std::vector<TrackedFace> faces = tracker->track(picture);
        state.SetIterationTime(threadCpuSeconds() - start);
        found += int(faces.size());
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

// Time: worker-thread CPU per picture while a face is followed: a search of the whole picture
// every few pictures, of the face's neighbourhood in between; landmarks and pose on each.
void BM_TrackFollowing(benchmark::State &state)
{
    track(state, false);
}
BENCHMARK(BM_TrackFollowing)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// Time: worker-thread CPU per picture when every picture is searched whole, as while no face is
// followed: the dearest picture.
void BM_TrackWholeSearch(benchmark::State &state)
{
    track(state, true);
}
BENCHMARK(BM_TrackWholeSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
