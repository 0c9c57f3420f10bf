// Cost of one viewer frame (event, update, cull, draw) with 1, 4 and 8 actors in one and in
// four views, and of the update traversal alone. The repaint timer fires every 10 ms, so a
// frame must stay under 10 ms of the GUI thread's time. Run from build/run under Xvfb.
#include "actor/ActorModel.h"
#include "actor/NameTables.h"
#include "scene/MCViewManage.h"
#include "scene/ViewerWidget.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A shown 3D view holding `actors` copies of the run tree's template, spread over the floor.
class Scene
{
public:
    Scene(int actors, bool fourViews)
    {
        viewer = std::make_unique<ViewerWidget>();
        viewer->resize(1024, 768);
        viewer->show();
        if (!QTest::qWaitForWindowExposed(viewer.get()))
            qWarning("The view was never exposed: frames will not draw");
        viewer->loadDefaultModel(QString::fromLatin1(names::actorTemplateModelPath));
        for (int i = 0; i < actors; ++i) {
            osg::ref_ptr<ActorModel> actor = new ActorModel(viewer->addActorModel("Actor", 0).get());
            if (actor->getSkeleton())
                actor->getSkeleton()->setMatrix(osg::Matrixd::translate(1.0 * (i % 4) - 1.5, 1.0 * (i / 4), 0.0));
            models.push_back(actor);
        }
        if (fourViews) {
            viewer->getViewManage()->showFourViews();
            QTest::qWait(30);
        }
        for (int i = 0; i < 3; ++i)
            frame();
    }

    bool ready() const { return viewer->getTemplateModel().valid(); }

    // One frame, finished on the GPU side too, so that draws do not pile up across iterations.
    void frame()
    {
        viewer->frame();
        for (QOpenGLWidget *widget : viewer->findChildren<QOpenGLWidget *>()) {
            widget->makeCurrent();
            widget->context()->functions()->glFinish();
            widget->doneCurrent();
        }
    }

    std::unique_ptr<ViewerWidget> viewer;
    std::vector<osg::ref_ptr<ActorModel>> models;
};

void BM_Frame(benchmark::State &state)
{
    Scene scene(int(state.range(0)), state.range(1) == 4);
    if (!scene.ready()) {
        state.SkipWithError("no actor template: run from build/run");
        return;
    }
    for (auto _ : state)
        scene.frame();
    state.counters["actors"] = double(state.range(0));
    state.counters["views"] = double(state.range(1));
}
BENCHMARK(BM_Frame)->ArgsProduct({{1, 4, 8}, {1, 4}})->Unit(benchmark::kMillisecond);

void BM_UpdateTraversal(benchmark::State &state)
{
    Scene scene(int(state.range(0)), false);
    if (!scene.ready()) {
        state.SkipWithError("no actor template: run from build/run");
        return;
    }
    for (auto _ : state)
        scene.viewer->updateTraversal();
    state.counters["actors"] = double(state.range(0));
}
BENCHMARK(BM_UpdateTraversal)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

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
