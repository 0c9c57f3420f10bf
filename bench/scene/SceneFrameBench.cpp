// GUI-thread CPU of one viewer frame (event, update, cull, draw) with 1, 4 and 8 live actors on
// the run tree's template in one and in four views, with and without the actors' draws, and of
// the update traversal alone. The actors are made as the device list makes them, keyed as after a
// calibration, and walk, fed by simulated suits between frames (their read threads' share is not
// counted). The repaint clock
// fires every 10 ms, so a frame must stay under 10 ms of the GUI thread's CPU. Run from build/run
// under Xvfb, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1
//     ../bench/scene_frame_bench --benchmark_repetitions=5
// and not pinned to one CPU: llvmpipe would then rasterize on the GUI thread as well, which
// costs it many times what it costs where GL rasterizes elsewhere.
#include "ThreadCpuClock.h"
#include "WalkingSuit.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/LiveActor.h"
#include "actor/NameTables.h"
#include "platform/TickCount.h"
#include "scene/MCViewManage.h"
#include "scene/ViewerWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr double framePeriod = 0.01;
// The device list's connection file, relative to the run tree.
constexpr const char *connectionFile = "Resources/Templates/stdBipedModel.mcc";

// A drawable that issues no GL call: the frame keeps its update, cull and state changes.
class NoDraw : public osg::Drawable::DrawCallback
{
public:
    void drawImplementation(osg::RenderInfo &, const osg::Drawable *) const override {}
};

class ActorDrawsRemover : public osg::NodeVisitor
{
public:
    ActorDrawsRemover() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Drawable &drawable) override { drawable.setDrawCallback(noDraw.get()); }

private:
    osg::ref_ptr<NoDraw> noDraw = new NoDraw;
};

std::atomic<osg::Timer_t> fakeTicks{0};
osg::Timer_t fakeTick()
{
    return fakeTicks.load();
}

// A shown 3D view holding `actors` live actors, each walking its own suit from its own point
// of the walk so that they spread over the circle.
class Scene
{
public:
    Scene(int actorCount, bool fourViews, bool drawActors = true)
    {
        ActorModel::setTickSource(&fakeTick);
        TickCount::setSource([] { return uint64_t(0); }); // frames handled when received
        viewer = std::make_unique<ViewerWidget>();
        viewer->resize(1024, 768);
        viewer->show();
        if (!QTest::qWaitForWindowExposed(viewer.get()))
            qWarning("The view was never exposed: frames will not draw");
        viewer->loadDefaultModel(QString::fromLatin1(names::actorTemplateModelPath));
        for (int i = 0; i < actorCount; ++i) {
            const uint32_t suit = uint32_t(1 + i);
            const QString name = QStringLiteral("Actor%1(Live)").arg(suit);
            const osg::ref_ptr<osg::Node> model = viewer->addActorModel(name, 0);
            QString error;
            std::unique_ptr<LiveActor> live =
                model ? LiveActor::adopt(model.get(), suit, name, QString::fromLatin1(connectionFile),
                                         ActorPublishers(viewer->getActorScene(), nullptr, nullptr, nullptr), &error)
                      : nullptr;
            if (!live)
                return;
            live->start();
            if (!drawActors) {
                ActorDrawsRemover remover;
                model->accept(remover);
            }
            actors.push_back(std::move(live));
            suits.emplace_back(suit);
        }
        if (fourViews) {
            viewer->getViewManage()->showFourViews();
            if (!QTest::qWaitFor([this] { return drawingWidgets() == 4; }, 10000))
                qWarning("Only %d of the four views came up", drawingWidgets());
        }
        for (int i = 0; i < 100; ++i) {
            feed();
            frame();
        }
    }
    ~Scene()
    {
        actors.clear();
        viewer.reset();
        TickCount::setSource(nullptr);
        ActorModel::setTickSource(nullptr);
    }

    bool ready() const { return viewer->getTemplateModel().valid() && !suits.empty() && suits.front().valid(); }

    // The next 10 ms of every suit, as the read threads hand them over.
    void feed()
    {
        fakeTicks += osg::Timer_t(framePeriod / osg::Timer::instance()->getSecondsPerTick());
        ++counter;
        for (size_t a = 0; a < actors.size(); ++a) {
            suits[a].frames(counter, 0.7 * double(a) + framePeriod * counter, 0, frames);
            for (const SensorFrame &frame : frames)
                actors[a]->item().onNewUsbData(frame);
        }
    }

    // The views with a GL context, i.e. shown at least once.
    int drawingWidgets() const
    {
        int count = 0;
        for (QOpenGLWidget *widget : viewer->findChildren<QOpenGLWidget *>())
            count += widget->context() != nullptr ? 1 : 0;
        return count;
    }

    // One frame, finished on the GPU side too, so that draws do not pile up across iterations.
    void frame()
    {
        viewer->frame();
        for (QOpenGLWidget *widget : viewer->findChildren<QOpenGLWidget *>()) {
            if (widget->context() == nullptr)
                continue; // never shown: nothing drawn
            widget->makeCurrent();
            widget->context()->functions()->glFinish();
            widget->doneCurrent();
        }
    }

    std::unique_ptr<ViewerWidget> viewer;
    std::vector<std::unique_ptr<LiveActor>> actors;
    std::vector<WalkingSuit> suits;
    WalkingSuit::Frames frames;
    uint16_t counter = 0;
};

void runFrames(benchmark::State &state, bool drawActors)
{
    Scene scene(int(state.range(0)), state.range(1) == 4, drawActors);
    if (!scene.ready()) {
        state.SkipWithError("no actor template or walk: run from build/run of a build with the simulated router");
        return;
    }
    for (auto _ : state) {
        scene.feed();
        const double start = threadCpuSeconds();
        scene.frame();
        state.SetIterationTime(threadCpuSeconds() - start);
    }
    state.counters["actors"] = double(state.range(0));
    state.counters["views"] = double(scene.drawingWidgets());
}

// Time: GUI-thread CPU per frame.
void BM_Frame(benchmark::State &state)
{
    runFrames(state, true);
}
BENCHMARK(BM_Frame)->ArgsProduct({{1, 4, 8}, {1, 4}})->UseManualTime()->Unit(benchmark::kMillisecond);

// Time: GUI-thread CPU per frame with the actors' draws left out: what remains is what a frame
// costs the GUI thread besides the GL driver's share of drawing the actors. With software GL
// (llvmpipe) that share includes transforming and binning their vertices on this thread, which
// a GPU does elsewhere.
void BM_FrameActorsUndrawn(benchmark::State &state)
{
    runFrames(state, false);
}
BENCHMARK(BM_FrameActorsUndrawn)->ArgsProduct({{1, 4, 8}, {1, 4}})->UseManualTime()->Unit(benchmark::kMillisecond);

// Time: GUI-thread CPU per update traversal.
void BM_UpdateTraversal(benchmark::State &state)
{
    Scene scene(int(state.range(0)), false);
    if (!scene.ready()) {
        state.SkipWithError("no actor template or walk: run from build/run of a build with the simulated router");
        return;
    }
    for (auto _ : state) {
        scene.feed();
        const double start = threadCpuSeconds();
        scene.viewer->updateTraversal();
        state.SetIterationTime(threadCpuSeconds() - start);
    }
    state.counters["actors"] = double(state.range(0));
}
BENCHMARK(BM_UpdateTraversal)->Arg(1)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
