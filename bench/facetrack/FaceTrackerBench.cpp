// What tracking one 640 x 480 camera picture costs the worker thread, the model load left out.
// Target: at most 33 ms of one core while a face is followed, so 30 pictures a second keep up.
// The searches of the whole picture are given for comparison: they run when no face is followed,
// and the finer ones only when the quicker ones found nothing.
#include "ThreadCpuClock.h"
#include "facetrack/camera/SyntheticFaceSession.h"
#include "facetrack/tracker/DlibFaceTracker.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <vector>

namespace {

// How far the performer stands: the size of the face's box in a 640 x 480 picture.
enum class Distance {
    Near,   // about 170 pixels: found on the picture shrunk to 480 pixels
    Middle, // about 68: found on the picture at its own size
    Far,    // about 50, a few metres from a webcam: found on the picture scaled up
    NoFace,
};

// Ten seconds of the synthetic camera at 30 pictures a second, the face drifting and turning,
// shown `scale` times its size.
std::vector<QImage> pictures(double scale)
{
    std::vector<QImage> out;
    for (int i = 0; i < 300; ++i) {
        const QImage near = SyntheticFaceSession::pictureAt(i * 5 / 3);
        QImage far(near.size(), QImage::Format_RGB32);
        far.fill(near.pixel(0, near.height() / 2));
        QPainter painter(&far);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(far.width() * (1 - scale) / 2, far.height() * (1 - scale) / 2, far.width() * scale,
                                 far.height() * scale),
                          near);
        out.push_back(far);
    }
    return out;
}

const std::vector<QImage> &picturesAt(Distance distance)
{
    static const std::vector<QImage> near = pictures(1);
    static const std::vector<QImage> middle = pictures(0.4);
    static const std::vector<QImage> far = pictures(0.3);
    static const std::vector<QImage> wall = [] {
        QImage empty(SyntheticFaceSession::kWidth, SyntheticFaceSession::kHeight, QImage::Format_RGB32);
        empty.fill(QColor(43, 47, 58));
        return std::vector<QImage>{empty};
    }();
    switch (distance) {
    case Distance::Near:
        return near;
    case Distance::Middle:
        return middle;
    case Distance::Far:
        return far;
    case Distance::NoFace:
        break;
    }
    return wall;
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

void track(benchmark::State &state, Distance distance, bool searchWhole)
{
    DlibFaceTracker *tracker = preparedTracker(state);
    if (!tracker)
        return;
    const std::vector<QImage> &all = picturesAt(distance);
    size_t next = 0;
    int found = 0;
    for (auto _ : state) {
        const QImage &picture = all[next++ % all.size()];
        if (searchWhole)
            tracker->restart();
        const double start = threadCpuSeconds();
        const std::vector<TrackedFace> faces = tracker->track(picture);
        state.SetIterationTime(threadCpuSeconds() - start);
        found += int(faces.size());
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}

// Time: worker-thread CPU per picture while a face is followed: a quick search of the whole
// picture every few pictures, of the face's neighbourhood in between; landmarks and pose on
// each. Target: 33 ms.
void BM_TrackFollowing(benchmark::State &state, Distance distance)
{
    track(state, distance, false);
}
BENCHMARK_CAPTURE(BM_TrackFollowing, near, Distance::Near)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_TrackFollowing, far, Distance::Far)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// Time: worker-thread CPU per picture searched whole, as while no face is followed, up to the
// search that finds the face. A picture without a face goes through all three: the dearest.
void BM_TrackWholeSearch(benchmark::State &state, Distance distance)
{
    track(state, distance, true);
}
BENCHMARK_CAPTURE(BM_TrackWholeSearch, near_shrunk, Distance::Near)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(BM_TrackWholeSearch, middle_own_size, Distance::Middle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(BM_TrackWholeSearch, far_upsampled, Distance::Far)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(BM_TrackWholeSearch, no_face, Distance::NoFace)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

// Time: worker-thread CPU per picture, on average, while nobody is in view: the quick search on
// every picture, the finer ones on a few. Target: 33 ms, as while following.
void BM_TrackEmptyView(benchmark::State &state)
{
    track(state, Distance::NoFace, false);
}
BENCHMARK(BM_TrackEmptyView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace
