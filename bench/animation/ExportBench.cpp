// Export of a 600 s take (keys at 100 per second, as recorded) at 120 fps, whole: preparation,
// the loop and the file put in place. Binary FBX goes both to a folder on the disk and to one
// in memory (tmpfs), which leaves out the disk's flush. Beside ours, assimp converts the BVH this
// run wrote to binary FBX, so that both writers are timed on the same take in the same period.
// Targets: BVH at most 0.5 s (median), binary FBX no slower than assimp's export.
// The same exports of takes of 60, 600 and 3600 s give the CPU time of the whole process (the
// writers' threads included) per second of take, for the first export of a run and for the
// exports after it: a long take costs no more per second than a short one.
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

#include <sys/resource.h>

#include <ctime>
#include <map>
#include <memory>

namespace {

constexpr double duration = 600.0;
constexpr double rate = 120.0;

// A take of `seconds`, built once per length.
const ReplayedTake *takeOf(double seconds)
{
    static std::map<double, std::shared_ptr<ReplayedTake>> takes;
    auto it = takes.find(seconds);
    if (it == takes.end()) {
        std::shared_ptr<ReplayedTake> take;
        if (osg::ref_ptr<ActorModel> loaded = exportfixture::loadTemplateActor(STRIVORA_RUN_DIR))
            take = exportfixture::installReplay(*loaded, exportfixture::swingMotion(), seconds, 100.0);
        it = takes.emplace(seconds, std::move(take)).first;
    }
    return it->second.get();
}

const ReplayedTake *longTake()
{
    return takeOf(duration);
}

// CPU time of the whole process, every thread, in seconds.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Pages the process has been given so far: memory it touched for the first time.
double pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

enum class Folder { Disk, Memory };

// A fresh folder for the file: under the temporary folder (on the disk here), or in /dev/shm.
std::unique_ptr<QTemporaryDir> folder(Folder where)
{
    if (where == Folder::Memory)
        return QDir("/dev/shm").exists() ? std::make_unique<QTemporaryDir>("/dev/shm/strivora-export-XXXXXX") : nullptr;
    return std::make_unique<QTemporaryDir>();
}

// One whole export of a take (the long one unless given) to `path` (no extension); false with
// the reason.
bool exportOnce(exportData &exporter, const char *type, const QString &path, std::string &error,
                const ReplayedTake *take = longTake())
{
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
    const bool started = exporter.exportAnimation(take->actor(), take->sharedTake(), 0.0, take->duration(), 1.0 / rate);
    QObject::disconnect(watch);
    if (!started || failed)
        error = "the export failed";
    return error.empty();
}

// The folder for a benchmark's file; null, with the benchmark skipped, when there is none.
std::unique_ptr<QTemporaryDir> folderFor(benchmark::State &state, Folder where)
{
    std::unique_ptr<QTemporaryDir> dir = folder(where);
    if (!dir || !dir->isValid()) {
        state.SkipWithError("no folder for the file");
        return nullptr;
    }
    return dir;
}

void exportTake(benchmark::State &state, const char *type, const char *extension, Folder where)
{
    const std::unique_ptr<QTemporaryDir> dir = folderFor(state, where);
    if (!dir)
        return;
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

// CPU per second of take, for takes of state.range(0) seconds exported whole at 120 fps.
void exportPerTakeSecond(benchmark::State &state, const char *type, const char *extension)
{
    const double seconds = double(state.range(0));
    const ReplayedTake *take = takeOf(seconds); // built once, outside the timing
    const std::unique_ptr<QTemporaryDir> dir = folderFor(state, Folder::Memory);
    if (!dir)
        return;
    const QString path = QDir(dir->path()).filePath("take");
    exportData exporter;
    std::string error;
    // The first export of a program's run, apart: the later ones may find their memory ready.
    const double firstCpu = processCpuSeconds();
    const double firstFaults = pageFaults();
    if (!exportOnce(exporter, type, path, error, take)) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["first: CPU ms per take s"] = (processCpuSeconds() - firstCpu) * 1e3 / seconds;
    state.counters["first: page faults per take s"] = (pageFaults() - firstFaults) / seconds;
    double cpu = 0.0;
    double faults = 0.0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const double faultsBefore = pageFaults();
        if (!exportOnce(exporter, type, path, error, take)) {
            state.SkipWithError(error.c_str());
            return;
        }
        cpu += processCpuSeconds() - before;
        faults += pageFaults() - faultsBefore;
    }
    const double takeSeconds = double(state.iterations()) * seconds;
    state.counters["CPU ms per take s"] = cpu * 1e3 / takeSeconds;
    // Fresh pages cost much more than their share of the CPU on a virtual machine.
    state.counters["page faults per take s"] = faults / takeSeconds;
    state.counters["file MB"] = double(QFileInfo(path + "." + extension).size()) / 1e6;
}

BENCHMARK_CAPTURE(exportPerTakeSecond, Bvh, "Biovision BVH", "bvh")
    ->Arg(60)
    ->Arg(600)
    ->Arg(3600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(exportPerTakeSecond, FbxBinary, "FBX binary", "fbx")
    ->Arg(60)
    ->Arg(600)
    ->Arg(3600)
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
