// Export of a 600 s take (keys at 100 per second, as recorded) at 120 fps, whole: preparation,
// the loop and the file put in place. Targets: BVH under 1.5 s, FBX under 2 s.
#include "ExportFixture.h"
#include "animation/exportData.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const ReplayedTake *longTake()
{
    static const std::shared_ptr<ReplayedTake> take = []() -> std::shared_ptr<ReplayedTake> {
        osg::ref_ptr<ActorModel> loaded = exportfixture::loadTemplateActor(STRIVORA_RUN_DIR);
        if (!loaded)
            return nullptr;
        return exportfixture::installReplay(*loaded, exportfixture::swingMotion(), 600.0, 100.0);
    }();
    return take.get();
}

void exportTake(benchmark::State &state, const char *type, const char *extension)
{
    const ReplayedTake *take = longTake();
    if (!take) {
        state.SkipWithError("the template model is not in " STRIVORA_RUN_DIR);
        return;
    }
    QTemporaryDir dir;
    exportData exporter;
    exporter.setFbxTemplatePath(
        QDir(STRIVORA_RUN_DIR).filePath("Resources/Models/KaBindActorForFBX.fbx").toStdString());
    bool failed = false;
    QObject::connect(&exporter, &exportData::exportFailed, [&failed] { failed = true; });
    exporter.setTarget(type, QDir(dir.path()).filePath("take"));
    for (auto _ : state) {
        // Without an event loop the loop runs inside exportAnimation, to the file in place.
        if (!exporter.exportAnimation(take->actor(), take->sharedTake(), 0.0, 600.0, 1.0 / 120) || failed) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    state.counters["file MB"] = double(QFileInfo(QDir(dir.path()).filePath(QString("take.") + extension)).size()) / 1e6;
}

BENCHMARK_CAPTURE(exportTake, Bvh600sAt120fps, "Biovision BVH", "bvh")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(exportTake, FbxBinary600sAt120fps, "FBX binary", "fbx")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(exportTake, FbxAscii600sAt120fps, "FBX ascii", "fbx")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
