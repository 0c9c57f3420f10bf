// Export of a 600 s take (keys at 100 per second, as recorded) at 120 fps, whole: preparation,
// the loop and the file put in place. Binary FBX goes both to a folder on the disk and to one
// in memory (tmpfs), which leaves out the disk's flush. Beside ours, assimp converts the BVH this
// run wrote to binary FBX, so that both writers are timed on the same take in the same period.
// Targets: BVH at most 0.5 s (median), binary FBX no slower than assimp's export.
#include "ExportFixture.h"
#include "animation/exportData.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr double duration = 600.0;
constexpr double rate = 120.0;

const ReplayedTake *longTake()
{
    static const std::shared_ptr<ReplayedTake> take = []() -> std::shared_ptr<ReplayedTake> {
        osg::ref_ptr<ActorModel> loaded = exportfixture::loadTemplateActor(STRIVORA_RUN_DIR);
        if (!loaded)
            return nullptr;
        return exportfixture::installReplay(*loaded, exportfixture::swingMotion(), duration, 100.0);
    }();
    return take.get();
}

enum class Folder { Disk, Memory };

// A fresh folder for the file: under the temporary folder (on the disk here), or in /dev/shm.
std::unique_ptr<QTemporaryDir> folder(Folder where)
{
    if (where == Folder::Memory)
        return QDir("/dev/shm").exists() ? std::make_unique<QTemporaryDir>("/dev/shm/strivora-export-XXXXXX") : nullptr;
    return std::make_unique<QTemporaryDir>();
}

// One whole export of the long take to `path` (no extension); false with the reason.
bool exportOnce(exportData &exporter, const char *type, const QString &path, std::string &error)
{
    const ReplayedTake *take = longTake();
    if (!take) {
        error = "the template model is not in " STRIVORA_RUN_DIR;
        return false;
    }
    exporter.setFbxTemplatePath(
        QDir(STRIVORA_RUN_DIR).filePath("Resources/Models/KaBindActorForFBX.fbx").toStdString());
    exporter.setTarget(type, path);
    bool failed = false;
    const QMetaObject::Connection watch =
        QObject::connect(&exporter, &exportData::exportFailed, [&failed] { failed = true; });
    // Without an event loop the loop runs inside exportAnimation, to the file in place.
    const bool started = exporter.exportAnimation(take->actor(), take->sharedTake(), 0.0, duration, 1.0 / rate);
    QObject::disconnect(watch);
    if (!started || failed)
        error = "the export failed";
    return error.empty();
}

void exportTake(benchmark::State &state, const char *type, const char *extension, Folder where)
{
    const std::unique_ptr<QTemporaryDir> dir = folder(where);
    if (!dir || !dir->isValid()) {
        state.SkipWithError("no folder for the file");
        return;
    }
    const QString path = QDir(dir->path()).filePath("take");
    exportData exporter;
    std::string error;
    longTake(); // built once, outside the timing
    for (auto _ : state) {
        if (!exportOnce(exporter, type, path, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["file MB"] = double(QFileInfo(path + "." + extension).size()) / 1e6;
}

BENCHMARK_CAPTURE(exportTake, Bvh600sAt120fps, "Biovision BVH", "bvh", Folder::Disk)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(exportTake, FbxBinary600sAt120fpsToDisk, "FBX binary", "fbx", Folder::Disk)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(exportTake, FbxBinary600sAt120fpsToMemory, "FBX binary", "fbx", Folder::Memory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(exportTake, FbxAscii600sAt120fps, "FBX ascii", "fbx", Folder::Disk)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// assimp's FBX export of the same take: "assimp export take.bvh take.fbx -ffbx" on the BVH our
// writer made of it. The time is assimp's own figure for its export step (it times the call
// that writes the file, after the import), read from the tool's output; the whole child
// process, import included, is the counter "process s".
void assimpExport(benchmark::State &state)
{
    const QString assimp = QStandardPaths::findExecutable("assimp");
    if (assimp.isEmpty()) {
        state.SkipWithError("assimp is not installed (Debian package assimp-utils)");
        return;
    }
    const std::unique_ptr<QTemporaryDir> dir = folder(Folder::Disk);
    const QString take = QDir(dir->path()).filePath("take");
    exportData exporter;
    std::string error;
    if (!exportOnce(exporter, "Biovision BVH", take, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const QRegularExpression exportTime("export took approx\\. ([0-9.]+) seconds");
    double processSeconds = 0;
    for (auto _ : state) {
        QFile::remove(take + ".fbx");
        QProcess child;
        QElapsedTimer clock;
        clock.start();
        child.start(assimp, {"export", take + ".bvh", take + ".fbx", "-ffbx"});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("assimp did not export the take");
            return;
        }
        processSeconds += double(clock.nsecsElapsed()) * 1e-9;
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        const QRegularExpressionMatch match = exportTime.match(output);
        if (!match.hasMatch()) {
            state.SkipWithError(("assimp's output gives no export time:\n" + output.toStdString()).c_str());
            return;
        }
        state.SetIterationTime(match.captured(1).toDouble());
    }
    state.counters["process s"] = benchmark::Counter(processSeconds, benchmark::Counter::kAvgIterations);
    state.counters["file MB"] = double(QFileInfo(take + ".fbx").size()) / 1e6;
}

BENCHMARK(assimpExport)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
